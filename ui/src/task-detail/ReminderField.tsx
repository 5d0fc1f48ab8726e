// The reminders row: a chip per reminder and the add button, which names the automatic reminder
// when one applies (and is named by it) and opens the presets and the custom form.
import { useState } from 'react';
import { Bell, BellPlus } from 'lucide-react';
import type { Reminder, Task } from '@/bridge/records';
import { Button } from '@/components/ui/button';
import { Popover, PopoverContent, PopoverTrigger } from '@/components/ui/popover';
import { Separator } from '@/components/ui/separator';
import { alreadySet, automaticReminderLabel } from '@/logic/reminder-form';
import { reminderPresets } from '@/logic/reminders';
import { parseDue } from '@/lib/due-dates';
import { useUi } from '@/store/ui-store';
import { CustomReminderForm } from './CustomReminderForm';
import { DetailRow } from './DetailRow';
import { ReminderChip } from './ReminderChip';
import { useTaskReset } from './shown-task';

export interface ReminderFieldProps {
  task: Task;
  readOnly: boolean;
  onChange(reminders: Reminder[]): void;
}

export function ReminderField({ task, readOnly, onChange }: ReminderFieldProps) {
  const [open, setOpen] = useState(false);
  useTaskReset(() => setOpen(false));
  const settings = useUi((s) => s.settings);
  const automatic = automaticReminderLabel(task, settings);
  const add = (reminder: Reminder) => {
    setOpen(false);
    onChange([...task.reminders, reminder]);
  };
  const hasDue = parseDue(task.due) !== null;
  return (
    <DetailRow icon={Bell}>
      {task.reminders.map((reminder, i) => (
        <ReminderChip key={i} reminder={reminder} task={task} readOnly={readOnly} onRemove={() => onChange(task.reminders.filter((_, j) => j !== i))} />
      ))}
      {!readOnly && (
        <Popover open={open} onOpenChange={setOpen}>
          <PopoverTrigger asChild>
            <Button variant="ghost" size={task.reminders.length > 0 ? 'icon-xs' : 'sm'} aria-label={task.reminders.length > 0 ? 'Add reminder' : automatic !== null ? `Reminder: ${automatic} (automatic)` : undefined}
              className="h-8 px-2 font-normal text-muted-foreground">
              {task.reminders.length > 0 ? (
                <BellPlus />
              ) : automatic !== null ? (
                <>
                  {automatic}
                  <span className="italic">{' (automatic)'}</span>
                </>
              ) : (
                'Add reminder'
              )}
            </Button>
          </PopoverTrigger>
          <PopoverContent className="w-80 space-y-2" align="start" aria-label="Reminder">
            <p className="text-sm font-medium">{hasDue ? 'Remind me' : 'Remind me (set a due date for more options)'}</p>
            <div className="flex flex-col items-stretch">
              {reminderPresets(task, new Date())
                .filter((preset) => !alreadySet(preset.reminder, task.reminders))
                .map((preset) => (
                  <Button key={preset.label} variant="ghost" size="sm" className="justify-start" onClick={() => add(preset.reminder)}>
                    {preset.label}
                  </Button>
                ))}
            </div>
            <Separator />
            <CustomReminderForm task={task} onAdd={add} />
            {settings !== null && !settings.reminders && <p className="text-xs text-muted-foreground">Reminders are turned off in Settings.</p>}
          </PopoverContent>
        </Popover>
      )}
    </DetailRow>
  );
}
