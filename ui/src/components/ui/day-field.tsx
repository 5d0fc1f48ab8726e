// Day field: a button showing the chosen day that opens a month calendar (not the engine's own
// date input, which WebKitGTK and Chromium draw and read differently).
import { useState } from 'react';
import { format } from 'date-fns';
import { CalendarIcon } from 'lucide-react';
import { cn } from '@/lib/cn';
import { Button } from './button';
import { Calendar } from './calendar';
import { Popover, PopoverContent, PopoverTrigger } from './popover';

export interface DayFieldProps {
  value: Date | null;
  onChange(day: Date): void;
  /** Accessible name of the button. */
  label: string;
  placeholder?: string;
  disabled?: boolean;
  /** How the day is written on the button (date-fns pattern). */
  pattern?: string;
  /** No day before this one can be picked. */
  fromDay?: Date;
  className?: string;
}

export function DayField({ value, onChange, label, placeholder = 'Pick a day', disabled, pattern = 'EEE, d MMM yyyy', fromDay, className }: DayFieldProps) {
  const [open, setOpen] = useState(false);
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button
          data-slot="day-field"
          variant="outline"
          aria-label={label}
          disabled={disabled}
          className={cn('justify-start font-normal', !value && 'text-muted-foreground', className)}
        >
          <CalendarIcon />
          {value ? format(value, pattern) : placeholder}
        </Button>
      </PopoverTrigger>
      <PopoverContent className="w-auto p-0" align="start">
        <Calendar
          mode="single"
          selected={value ?? undefined}
          defaultMonth={value ?? undefined}
          required
          disabled={fromDay ? { before: fromDay } : undefined}
          onSelect={(day: Date) => {
            onChange(day);
            setOpen(false);
          }}
        />
      </PopoverContent>
    </Popover>
  );
}
