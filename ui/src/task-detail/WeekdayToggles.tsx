// The days of a weekly rule: seven round toggles from Monday; the last selected day stays.
import type { DayCode, RuleDay } from '@/logic/repeat-rule';
import { dayNames } from '@/logic/repeat-text';
import { cn } from '@/lib/cn';

const CODES: DayCode[] = ['MO', 'TU', 'WE', 'TH', 'FR', 'SA', 'SU'];

export function WeekdayToggles({ days, onChange }: { days: RuleDay[]; onChange(days: RuleDay[]): void }) {
  const chosen = new Set(days.map((d) => d.day));
  const toggle = (code: DayCode) => {
    const next = new Set(chosen);
    if (next.has(code)) {
      if (next.size === 1) return;
      next.delete(code);
    } else next.add(code);
    onChange(CODES.filter((c) => next.has(c)).map((day) => ({ ord: 0, day })));
  };
  return (
    <div className="flex gap-1">
      {CODES.map((code) => (
        <button
          key={code}
          type="button"
          title={dayNames[code]}
          aria-label={dayNames[code]}
          aria-pressed={chosen.has(code)}
          onClick={() => toggle(code)}
          className={cn(
            'grid size-8 place-items-center rounded-full border text-xs',
            chosen.has(code) ? 'border-primary bg-primary text-primary-foreground' : 'hover:bg-accent',
          )}
        >
          {dayNames[code].slice(0, 2)}
        </button>
      ))}
    </div>
  );
}
