// The settings' reminders and background section; each change sends one field to the native side.
import { Info } from 'lucide-react';
import type { SettingsPatch, SettingsView } from '@/bridge/records';
import { backendApi } from '@/bridge/backend-api';
import { Button } from '@/components/ui/button';
import { Label } from '@/components/ui/label';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/components/ui/select';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/components/ui/tooltip';
import { isShell } from '@/lib/platform';
import { messageOf } from '@/store/context';
import { sonnerToasts } from '@/store/toasts';
import { uiStore } from '@/store/ui-store';
import { automaticReminderChoices } from '@/logic/automatic-reminders';
import { automaticReminderValue, closeToTrayHint } from './choices';
import { ShortcutRecorder } from './ShortcutRecorder';
import { SwitchRow } from './SwitchRow';
import { DEFAULT_SHORTCUT } from '@/logic/accelerator';

function save(patch: SettingsPatch): void {
  void uiStore.getState().saveSettings(patch);
}

async function testNotification(): Promise<void> {
  try {
    await backendApi.testNotification();
  } catch (error) {
    sonnerToasts.show('error', `Couldn't show a notification: ${messageOf(error)}`);
  }
}

export function RemindersSection({ settings }: { settings: SettingsView }) {
  const { reminders, platform } = settings;
  const autostartError = platform.autostartError;
  return (
    <section data-section="reminders" className="grid gap-4">
      <h3 className="text-sm font-semibold">Reminders &amp; background</h3>
      <SwitchRow
        id="reminders"
        label="Show reminders"
        hint="As desktop notifications with Snooze and Done buttons."
        checked={reminders}
        onChange={(on) => save({ reminders: on })}
      />
      <div className="flex items-center justify-between gap-4">
        <div className="flex items-center gap-1.5">
          <Label htmlFor="default-reminder">Automatic reminder</Label>
          <Tooltip>
            {/* A button, so that the keyboard reaches the tip too (it opens on focus). */}
            <TooltipTrigger asChild>
              <button
                type="button"
                aria-label="About the automatic reminder"
                data-slot="automatic-reminder-info"
                className="rounded-full text-muted-foreground outline-none focus-visible:ring-2 focus-visible:ring-ring"
              >
                <Info aria-hidden className="size-3.5" />
              </button>
            </TooltipTrigger>
            <TooltipContent>For tasks with a due time and no reminder of their own</TooltipContent>
          </Tooltip>
        </div>
        <Select
          value={automaticReminderValue(settings.defaultReminder)}
          disabled={!reminders}
          onValueChange={(value) => save({ defaultReminder: automaticReminderChoices.find((c) => c.value === value)?.offset ?? null })}
        >
          <SelectTrigger id="default-reminder" className="w-52">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {automaticReminderChoices.map((c) => (
              <SelectItem key={c.value} value={c.value}>
                {c.label}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </div>
      {settings.nativeNotifications && (
        <Button variant="outline" size="sm" className="w-fit" disabled={!reminders} onClick={() => void testNotification()}>
          Send a test notification
        </Button>
      )}
      <SwitchRow
        id="close-to-tray"
        label="Keep running in the notification area when closed"
        hint={closeToTrayHint(platform.tray)}
        checked={settings.closeToTray}
        onChange={(on) => save({ closeToTray: on })}
      />
      <SwitchRow
        id="autostart"
        label="Start Quorvel when you sign in to your desktop"
        hint={autostartError ?? 'Starts quietly in the notification area.'}
        checked={settings.launchAtLogin}
        disabled={!isShell || (autostartError !== null && !settings.launchAtLogin)}
        onChange={(on) => save({ launchAtLogin: on })}
      />
      <div className="grid gap-2">
        <SwitchRow
          id="quick-add-shortcut"
          label="Quick add from anywhere"
          hint="Opens a small box for a new task on top of whatever you're doing."
          checked={settings.quickAddShortcut !== null}
          onChange={(on) => save({ quickAddShortcut: on ? DEFAULT_SHORTCUT : null })}
        />
        {settings.quickAddShortcut !== null && (
          <ShortcutRecorder value={settings.quickAddShortcut} onChange={(accelerator) => save({ quickAddShortcut: accelerator })} />
        )}
        {settings.shortcutError && <p className="text-xs text-destructive">{settings.shortcutError}</p>}
      </div>
    </section>
  );
}
