// One reminder of the task: its words, muted and struck through once past, its fire time as the
// tooltip, and a remove button.
import { format } from 'date-fns';
import { X } from 'lucide-react';
import type { Reminder, Task } from '@/bridge/records';
import { Badge } from '@/components/ui/badge';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/components/ui/tooltip';
import { cn } from '@/lib/cn';
import { reminderFireTime, reminderLabel } from '@/logic/reminders';

export interface ReminderChipProps {
  reminder: Reminder;
  task: Task;
  readOnly: boolean;
  onRemove(): void;
}

export function ReminderChip({ reminder, task, readOnly, onRemove }: ReminderChipProps) {
  const now = new Date();
  const fires = reminderFireTime(reminder, task);
  const past = fires !== null && fires.getTime() < now.getTime();
  const chip = (
    <Badge variant="secondary" data-slot="reminder-chip" data-past={past} className={cn(past && 'text-muted-foreground line-through')}>
      {reminderLabel(reminder, task, now)}
      {!readOnly && (
        <button type="button" aria-label="Remove reminder" className="rounded-sm hover:text-foreground" onClick={onRemove}>
          <X className="size-3" />
        </button>
      )}
    </Badge>
  );
  if (fires === null) return chip;
  return (
    <Tooltip>
      <TooltipTrigger asChild>{chip}</TooltipTrigger>
      <TooltipContent>{format(fires, 'EEEE d MMMM yyyy, HH:mm')}</TooltipContent>
    </Tooltip>
  );
}
