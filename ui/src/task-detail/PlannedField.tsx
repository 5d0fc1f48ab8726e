// The planned time: "Planned …" with its duration, or "Plan a time"; a popover to choose the day,
// a time in quarter hours and a duration; and removing the task from the plan.
import { useState } from 'react';
import { format, startOfDay } from 'date-fns';
import { CalendarRange, X } from 'lucide-react';
import type { Task, TaskPatch } from '@/bridge/records';
import { Button } from '@/components/ui/button';
import { DayField } from '@/components/ui/day-field';
import { Popover, PopoverContent, PopoverTrigger } from '@/components/ui/popover';
import { TimeField } from '@/components/ui/time-field';
import { cn } from '@/lib/cn';
import { dueLabel } from '@/lib/date-labels';
import { parseDue } from '@/lib/due-dates';
import { plannedText, proposedPlanTime } from '@/logic/detail-rules';
import { durationText } from '@/logic/duration';
import { uiStore } from '@/store/ui-store';
import { DetailRow } from './DetailRow';
import { useTaskReset } from './shown-task';

export const plannedDurations = [15, 30, 45, 60, 90, 120] as const;
const DEFAULT_MINUTES = 30;

export interface PlannedFieldProps {
  task: Task;
  disabled: boolean;
  onChange(patch: TaskPatch): void;
}

export function PlannedField({ task, disabled, onChange }: PlannedFieldProps) {
  const [open, setOpen] = useState(false);
  const [day, setDay] = useState<Date | null>(null);
  const [time, setTime] = useState('');
  const [minutes, setMinutes] = useState(DEFAULT_MINUTES);
  useTaskReset(() => setOpen(false));
  const planned = parseDue(task.planned);
  const now = new Date();
  const taskMinutes = task.plannedMinutes ?? DEFAULT_MINUTES;

  const openWith = (next: boolean) => {
    if (next) {
      const at = planned?.date ?? null;
      const current = new Date();
      setDay(startOfDay(at ?? current));
      setTime(at ? format(at, 'HH:mm') : proposedPlanTime(current));
      setMinutes(taskMinutes);
    }
    setOpen(next);
  };

  const plan = () => {
    const text = plannedText(day, time);
    if (text === null) return;
    onChange({ planned: text, plannedMinutes: minutes });
    setOpen(false);
  };

  return (
    <DetailRow icon={CalendarRange}>
      <Popover open={open} onOpenChange={openWith}>
        <PopoverTrigger asChild>
          <Button variant="ghost" size="sm" disabled={disabled} data-slot="planned-field" className={cn('h-8 px-2 font-normal', !planned && 'text-muted-foreground')}>
            {planned ? `Planned ${dueLabel({ date: planned.date, hasTime: true }, now)} · ${durationText(taskMinutes)}` : 'Plan a time'}
          </Button>
        </PopoverTrigger>
        <PopoverContent className="w-72 space-y-3" align="start">
          <div className="flex items-center gap-2">
            <DayField label="Day" value={day} onChange={setDay} className="flex-1" pattern="EEE, d MMM" />
            <TimeField aria-label="Time" value={time} step={15} onCommit={setTime} />
          </div>
          <div className="space-y-1">
            <p className="text-xs text-muted-foreground">For</p>
            <div className="flex flex-wrap gap-1">
              {plannedDurations.map((m) => (
                <Button key={m} size="sm" variant={m === minutes ? 'default' : 'outline'} aria-pressed={m === minutes} onClick={() => setMinutes(m)}>
                  {durationText(m)}
                </Button>
              ))}
            </div>
          </div>
          <div className="flex items-center justify-between">
            <Button
              variant="link"
              size="sm"
              className="px-0"
              onClick={() => {
                setOpen(false);
                uiStore.getState().setView('plan');
              }}
            >
              <CalendarRange />
              {' Open the planner'}
            </Button>
            <Button size="sm" onClick={plan}>
              Plan
            </Button>
          </div>
        </PopoverContent>
      </Popover>
      {planned && !disabled && (
        <Button variant="ghost" size="icon-xs" aria-label="Remove from the plan" onClick={() => onChange({ planned: null })}>
          <X />
        </Button>
      )}
    </DetailRow>
  );
}
