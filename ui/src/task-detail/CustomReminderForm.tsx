// The custom reminder form: an amount before or after the due or start (at a time of day for a
// whole-day date), or a chosen day and time. Made afresh each time the popover opens.
import { useState } from 'react';
import { addDays, startOfDay } from 'date-fns';
import type { Reminder, Task } from '@/bridge/records';
import { Button } from '@/components/ui/button';
import { DayField } from '@/components/ui/day-field';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/components/ui/select';
import { TimeField } from '@/components/ui/time-field';
import { cn } from '@/lib/cn';
import { dueLabel } from '@/lib/date-labels';
import { parseDue } from '@/lib/due-dates';
import {
  type CustomReminderFields,
  TOO_FAR_TEXT,
  alreadySet,
  anchorIsDay,
  effectiveUnit,
  formedReminder,
  offeredUnits,
  reminderAnchors,
} from '@/logic/reminder-form';
import { reminderFireTime, reminderUnits } from '@/logic/reminders';

const MORNING = '09:00';

function startFields(task: Task): CustomReminderFields {
  const anchors = reminderAnchors(task);
  const due = parseDue(task.due);
  return {
    kind: anchors.length > 0 ? 'relative' : 'on',
    amount: '1',
    unit: null,
    side: 'before',
    related: anchors[0] ?? 'due',
    time: MORNING,
    day: due ? startOfDay(due.date) : addDays(startOfDay(new Date()), 1),
    dayTime: MORNING,
  };
}

export function CustomReminderForm({ task, onAdd }: { task: Task; onAdd(reminder: Reminder): void }) {
  const [fields, setFields] = useState(() => startFields(task));
  const change = (patch: Partial<CustomReminderFields>) => setFields((f) => ({ ...f, ...patch }));
  const anchors = reminderAnchors(task);
  const wholeDay = anchorIsDay(fields.related, task);
  const unit = effectiveUnit(fields.unit, wholeDay);
  const one = fields.amount.trim() !== '' && Number(fields.amount) === 1;
  const result = formedReminder(fields, task);
  const reminder = result.reminder;
  const set = reminder !== null && alreadySet(reminder, task.reminders);
  const fires = reminder !== null ? reminderFireTime(reminder, task) : null;
  let note = '';
  if (reminder === null && 'tooFar' in result && result.tooFar) note = TOO_FAR_TEXT;
  else if (set) note = 'Already set';
  else if (fires !== null) note = dueLabel({ date: fires, hasTime: true }, new Date());

  return (
    <div className="space-y-2" data-slot="custom-reminder">
      <p className="text-sm font-medium">Custom</p>
      {anchors.length > 0 && (
        <div role="radiogroup" aria-label="Kind of reminder" className="flex gap-1">
          {(['relative', 'on'] as const).map((kind) => (
            <Button
              key={kind}
              role="radio"
              aria-checked={fields.kind === kind}
              size="sm"
              variant={fields.kind === kind ? 'secondary' : 'ghost'}
              onClick={() => change({ kind })}
            >
              {kind === 'on' ? 'On a day' : anchors.length > 1 ? 'Before a date' : `Before ${anchors[0]}`}
            </Button>
          ))}
        </div>
      )}
      {fields.kind === 'relative' ? (
        <div className="flex flex-wrap items-center gap-1">
          <input
            type="number"
            aria-label="How many"
            min={0}
            max={999}
            value={fields.amount}
            className="h-8 w-16 rounded-md border bg-transparent px-2 text-sm"
            onChange={(e) => change({ amount: Number(e.target.value) > 999 ? '999' : e.target.value })}
          />
          <Select value={unit} onValueChange={(value) => change({ unit: value as CustomReminderFields['unit'] })}>
            <SelectTrigger size="sm" aria-label="Unit">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {reminderUnits
                .filter((u) => offeredUnits(wholeDay).includes(u.unit))
                .map((u) => (
                  <SelectItem key={u.unit} value={u.unit}>
                    {one ? u.one : u.many}
                  </SelectItem>
                ))}
            </SelectContent>
          </Select>
          <Select
            value={`${fields.side} ${fields.related}`}
            onValueChange={(value) => {
              const [side, related] = value.split(' ') as [CustomReminderFields['side'], CustomReminderFields['related']];
              change({ side, related });
            }}
          >
            <SelectTrigger size="sm" aria-label="Before or after">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {anchors.flatMap((a) =>
                (['before', 'after'] as const).map((side) => (
                  <SelectItem key={`${side} ${a}`} value={`${side} ${a}`}>
                    {`${side} ${a}`}
                  </SelectItem>
                )),
              )}
            </SelectContent>
          </Select>
          {wholeDay && (
            <>
              <span className="text-sm">at</span>
              <TimeField aria-label="Time" value={fields.time} onCommit={(time) => change({ time })} />
            </>
          )}
        </div>
      ) : (
        <div className="flex items-center gap-1">
          <DayField label="Day" value={fields.day} onChange={(day) => change({ day })} pattern="EEE, d MMM" />
          <TimeField aria-label="Time" value={fields.dayTime} onCommit={(dayTime) => change({ dayTime })} />
        </div>
      )}
      <div className="flex items-center justify-between gap-2">
        <span data-slot="custom-reminder-note" className={cn('text-xs text-muted-foreground', note === TOO_FAR_TEXT && 'text-destructive')}>
          {note}
        </span>
        <Button size="sm" disabled={reminder === null || set} onClick={() => reminder && onAdd(reminder)}>
          Add reminder
        </Button>
      </div>
    </div>
  );
}
