// Time field: "HH:mm" typed as text (not the engine's own time input), committed on Enter or when
// the field is left; optionally in steps (for example 15 minutes), which the arrow keys also take.
import { useEffect, useState, type ComponentProps } from 'react';
import { cn } from '@/lib/cn';
import { normalizeTime, stepTime } from '@/lib/time-text';
import { inputClass } from './input';

export interface TimeFieldProps extends Omit<ComponentProps<'input'>, 'value' | 'onChange' | 'step'> {
  /** "HH:mm", or "" for no time. */
  value: string;
  /** Called with "HH:mm" or "" when a changed, readable time is committed. */
  onCommit(time: string): void;
  /** Minutes per step. */
  step?: number;
}

export function TimeField({ value, onCommit, step = 1, className, onBlur, onKeyDown, ...props }: TimeFieldProps) {
  const [text, setText] = useState(value);
  useEffect(() => setText(value), [value]);

  const commit = (typed: string) => {
    const time = normalizeTime(typed, step);
    if (time === null) {
      setText(value);
      return;
    }
    setText(time);
    if (time !== value) onCommit(time);
  };

  return (
    <input
      data-slot="time-field"
      type="text"
      inputMode="numeric"
      autoComplete="off"
      spellCheck={false}
      placeholder="HH:mm"
      className={cn(inputClass, 'w-20 tabular-nums', className)}
      {...props}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={(e) => {
        commit(text);
        onBlur?.(e);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter') commit(text);
        else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
          e.preventDefault();
          setText(stepTime(text, e.key === 'ArrowUp' ? 1 : -1, step));
        }
        onKeyDown?.(e);
      }}
    />
  );
}
