// The settings dialog: account, appearance, sync interval, reminders and background, updates and
// the keyboard shortcut help. Open while the store's `settingsOpen` is set (see `openSettings`).
import { Fragment, useEffect, useState, type ReactNode } from 'react';
import { appVersion } from '@/bridge/backend';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { Separator } from '@/components/ui/separator';
import { useUi } from '@/store/ui-store';
import { AccountSection } from './AccountSection';
import { AppearanceSection } from './AppearanceSection';
import { closeSettings } from './open-settings';
import { RemindersSection } from './RemindersSection';
import { ShortcutHelpSection } from './ShortcutHelpSection';
import { SyncIntervalSection } from './SyncIntervalSection';
import { UpdatesSection } from './UpdatesSection';

function SettingsBody() {
  const account = useUi((s) => s.account);
  const settings = useUi((s) => s.settings);
  const state = useUi((s) => s.status.state);
  const [version, setVersion] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    appVersion().then(
      (v) => live && setVersion(v),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [state]);

  const sections: [string, ReactNode][] = [];
  if (account) sections.push(['account', <AccountSection account={account} />]);
  sections.push(['appearance', <AppearanceSection />], ['sync', <SyncIntervalSection />]);
  if (settings) sections.push(['reminders', <RemindersSection settings={settings} />]);
  sections.push(['updates', <UpdatesSection version={version} />], ['shortcuts', <ShortcutHelpSection />]);

  return (
    <DialogContent data-slot="settings-dialog" className="max-h-[90vh] overflow-y-auto sm:max-w-2xl">
      <DialogHeader>
        <DialogTitle>Settings</DialogTitle>
        <DialogDescription className="sr-only">Account, appearance and sync settings</DialogDescription>
      </DialogHeader>
      {sections.map(([key, section], i) => (
        <Fragment key={key}>
          {i > 0 && <Separator />}
          {section}
        </Fragment>
      ))}
    </DialogContent>
  );
}

export function SettingsDialog() {
  const open = useUi((s) => s.settingsOpen);
  return (
    <Dialog open={open} onOpenChange={(next) => !next && closeSettings()}>
      {open && <SettingsBody />}
    </Dialog>
  );
}
