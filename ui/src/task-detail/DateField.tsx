// A due or start date: the trigger with its label, a remove button, and a popover of quick days,
// a Monday-first month calendar, a "Time" field and "All day". The trigger and the popover are
// named by what the date is ("Due: Tomorrow 10:00", "Due date"). A time that does not read as one
// stays in its field on Enter, with a message saying so.
import { useId, useRef, useState } from 'react';
import { X } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { Calendar } from '@/components/ui/calendar';
import { Popover, PopoverContent, PopoverTrigger } from '@/components/ui/popover';
import { cn } from '@/lib/cn';
import { dueLabel } from '@/lib/date-labels';
import { quickDatePresets } from '@/lib/date-presets';
import { dueTimeText, isOverdue, parseDue } from '@/lib/due-dates';
import { normalizeTime } from '@/lib/time-text';
import { dayEdit, timeEdit } from '@/logic/detail-rules';
import { useTaskReset } from './shown-task';

export interface DateFieldProps {
  /** What the date is: "Due", "Start". */
  what: string;
  value: string | null;
  /** "Add due date", "Add start date". */
  placeholder: string;
  /** Shown before the value ("Starts"); it names the trigger, which otherwise says `what` first. */
  prefix?: string;
  /** Draw an overdue value in the error colour. */
  overdueWarning?: boolean;
  disabled: boolean;
  onChange(text: string | null): void;
}

export function DateField({ what, value, placeholder, prefix, overdueWarning = false, disabled, onChange }: DateFieldProps) {
  const [open, setOpen] = useState(false);
  const [typing, setTyping] = useState<string | null>(null);
  const [badTime, setBadTime] = useState(false);
  const messageId = useId();
  const typingRef = useRef<string | null>(null);
  useTaskReset(() => {
    setOpen(false);
    typingRef.current = null;
    setTyping(null);
    setBadTime(false);
  });
  const now = new Date();
  const parsed = parseDue(value);
  const overdue = overdueWarning && isOverdue(parsed, now);

  const setTyped = (text: string | null) => {
    typingRef.current = text;
    setTyping(text);
    setBadTime(false);
  };

  /** Ends the time editing; sends the typed time when it changes the value. */
  const commitTime = () => {
    const typed = typingRef.current;
    if (typed === null) return;
    setTyped(null);
    const time = normalizeTime(typed);
    if (time === null) return;
    const next = timeEdit(parseDue(value), time, new Date());
    if (next !== undefined) onChange(next);
  };

  const typedTime = (): string | null => {
    const typed = typingRef.current;
    return typed === null ? null : normalizeTime(typed) || null;
  };

  const pickDay = (day: Date, close: boolean) => {
    const next = dayEdit(day, parsed, typedTime());
    setTyped(null);
    onChange(next);
    if (close) setOpen(false);
  };

  const shown = parsed ? `${prefix ? `${prefix} ` : ''}${dueLabel(parsed, now)}` : placeholder;
  return (
    <>
      <Popover
        open={open}
        onOpenChange={(next) => {
          if (!next) commitTime();
          setOpen(next);
        }}
      >
        <PopoverTrigger asChild>
          <Button
            variant="ghost"
            size="sm"
            disabled={disabled}
            data-slot="date-field"
            aria-label={parsed && !prefix ? `${what}: ${shown}` : undefined}
            className={cn('h-8 px-2 font-normal', !parsed && 'text-muted-foreground', overdue && 'text-destructive')}
          >
            {shown}
          </Button>
        </PopoverTrigger>
        <PopoverContent className="w-auto p-2" align="start" aria-label={`${what} date`}>
          <div className="flex gap-1">
            {quickDatePresets(now).map((preset) => (
              <Button key={preset.label} variant="outline" size="sm" onClick={() => pickDay(preset.date, true)}>
                {preset.label}
              </Button>
            ))}
          </div>
          <Calendar
            mode="single"
            selected={parsed?.date}
            defaultMonth={parsed?.date}
            onSelect={(day: Date | undefined) => {
              if (day) pickDay(day, !(typedTime() ?? dueTimeText(parsed)));
            }}
          />
          <div className="flex items-center gap-2 px-1">
            <input
              aria-label="Time"
              placeholder="HH:mm"
              inputMode="numeric"
              autoComplete="off"
              aria-invalid={badTime || undefined}
              aria-describedby={badTime ? messageId : undefined}
              className="h-8 w-20 rounded-md border bg-transparent px-2 text-sm tabular-nums aria-invalid:border-destructive"
              value={typing ?? dueTimeText(parsed) ?? ''}
              onFocus={() => setTyped(dueTimeText(parseDue(value)) ?? '')}
              onChange={(e) => setTyped(e.target.value)}
              onBlur={commitTime}
              onKeyDown={(e) => {
                if (e.key !== 'Enter') return;
                e.preventDefault();
                const typed = typingRef.current;
                if (typed !== null && normalizeTime(typed) === null) setBadTime(true);
                else commitTime();
              }}
            />
            {parsed?.hasTime && (
              <Button variant="ghost" size="sm" onClick={() => onChange(dayEdit(parsed.date, null, null))}>
                All day
              </Button>
            )}
          </div>
          {badTime && (
            <p id={messageId} role="alert" data-slot="time-message" className="px-1 pt-1 text-xs text-destructive">
              Not a time: type one such as 9:30 or 14:00.
            </p>
          )}
        </PopoverContent>
      </Popover>
      {parsed && !disabled && (
        <Button variant="ghost" size="icon-xs" aria-label={`Remove ${placeholder.replace(/^Add /, '')}`} onClick={() => onChange(null)}>
          <X />
        </Button>
      )}
    </>
  );
}
