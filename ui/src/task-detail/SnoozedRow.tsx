// While the task is snoozed: when it comes back (opens the snooze dialog), and bringing it back now.
import { AlarmClock, AlarmClockOff } from 'lucide-react';
import type { Task } from '@/bridge/records';
import { Button } from '@/components/ui/button';
import { snoozeUntilLabel } from '@/logic/snooze';
import { isSnoozed } from '@/logic/task-timing';
import { uiStore } from '@/store/ui-store';
import { DetailRow } from './DetailRow';

export function SnoozedRow({ task, disabled }: { task: Task; disabled: boolean }) {
  const now = new Date();
  if (!isSnoozed(task, now) || task.snoozedUntil === null) return null;
  return (
    <DetailRow icon={AlarmClock}>
      <Button variant="ghost" size="sm" className="h-8 px-2 font-normal" disabled={disabled} onClick={() => uiStore.getState().setSnoozeDialog(task.id)}>
        {`Snoozed ${snoozeUntilLabel(task.snoozedUntil, now) ?? ''}`}
      </Button>
      <Button variant="ghost" size="icon-xs" aria-label="Bring back now" disabled={disabled} onClick={() => void uiStore.getState().snooze(task.id, null)}>
        <AlarmClockOff />
      </Button>
    </DetailRow>
  );
}
