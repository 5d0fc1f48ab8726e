// The snooze dialog: a ready-made time, or a chosen day and time later than now. Open while the
// store's `snoozeDialog` names an existing task; closing clears it.
import { useState } from 'react';
import { addDays, format, startOfDay } from 'date-fns';
import { AlarmClock } from 'lucide-react';
import type { Task } from '@/bridge/records';
import { Button } from '@/components/ui/button';
import { DayField } from '@/components/ui/day-field';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { Label } from '@/components/ui/label';
import { TimeField } from '@/components/ui/time-field';
import { parseDue } from '@/lib/due-dates';
import { snoozePresets, snoozeUntilLabel } from '@/logic/snooze';
import { isSnoozed } from '@/logic/task-timing';
import { uiStore, useUi } from '@/store/ui-store';
import { titleOf } from '@/logic/task-title';

const MORNING = '09:00';

function close(): void {
  uiStore.getState().setSnoozeDialog(null);
}

/** The day and time the fields start at: the snooze end while snoozed, else tomorrow 09:00. */
function startingChoice(task: Task, now: Date): { day: Date; time: string } {
  const until = isSnoozed(task, now) ? parseDue(task.snoozedUntil) : null;
  if (until) return { day: startOfDay(until.date), time: format(until.date, 'HH:mm') };
  return { day: addDays(startOfDay(now), 1), time: MORNING };
}

/** The chosen local day and "HH:mm" time as an instant. */
function chosenInstant(day: Date, time: string): Date | null {
  const match = /^(\d{2}):(\d{2})$/.exec(time);
  if (!match) return null;
  return new Date(day.getFullYear(), day.getMonth(), day.getDate(), Number(match[1]), Number(match[2]));
}

function SnoozeDialogBody({ task }: { task: Task }) {
  const now = new Date();
  const [choice, setChoice] = useState(() => startingChoice(task, now));
  const snoozed = isSnoozed(task, now);
  const at = chosenInstant(choice.day, choice.time);
  const valid = at !== null && at.getTime() > now.getTime();
  const label = valid ? snoozeUntilLabel(at.toISOString(), now) : null;
  const snooze = (until: Date | null) => {
    close();
    void uiStore.getState().snooze(task.id, until);
  };
  const title = titleOf(task);
  return (
    <DialogContent className="sm:max-w-md">
      <DialogHeader>
        <DialogTitle className="flex items-center gap-2">
          <AlarmClock className="size-5" aria-hidden />
          {' Snooze'}
        </DialogTitle>
        <DialogDescription>{`“${title}” is out of the way until then and comes back with a notification.`}</DialogDescription>
      </DialogHeader>
      <div className="grid grid-cols-2 gap-2">
        {snoozePresets(now).map((preset) => (
          <Button key={preset.id} variant="outline" className="justify-between" onClick={() => snooze(preset.at)}>
            <span>{preset.label}</span>
            <span className="text-xs text-muted-foreground">{preset.hint}</span>
          </Button>
        ))}
      </div>
      <div className="flex items-end gap-3">
        <div className="grid gap-1.5">
          <Label>Day</Label>
          <DayField
            label="Day"
            value={choice.day}
            fromDay={startOfDay(now)}
            onChange={(day) => setChoice((c) => ({ ...c, day: startOfDay(day) }))}
          />
        </div>
        <div className="grid gap-1.5">
          <Label htmlFor="snooze-time">Time</Label>
          <TimeField id="snooze-time" aria-label="Time" value={choice.time} onCommit={(time) => setChoice((c) => ({ ...c, time }))} />
        </div>
      </div>
      <DialogFooter>
        {snoozed && (
          <Button variant="outline" onClick={() => snooze(null)}>
            Bring back now
          </Button>
        )}
        <Button disabled={!valid} onClick={() => at && valid && snooze(at)}>
          {`Snooze ${label ?? ''}`}
        </Button>
      </DialogFooter>
    </DialogContent>
  );
}

export function SnoozeDialog() {
  const task = useUi((s) => (s.snoozeDialog === null ? undefined : s.tasks[s.snoozeDialog]));
  return (
    <Dialog open={task !== undefined} onOpenChange={(open) => !open && close()}>
      {task && <SnoozeDialogBody key={task.id} task={task} />}
    </Dialog>
  );
}

