// "On day" a day of the month (or the last day), or "On the" an ordinal weekday (or weekday).
import type { DayCode } from '@/logic/repeat-rule';
import type { MonthDayChoice } from '@/logic/repeat-editor';
import { dayNames, ordinalSuffix, ordinalWords } from '@/logic/repeat-text';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/components/ui/select';

const DAYS = Array.from({ length: 31 }, (_, i) => i + 1);
const ORDINALS = [1, 2, 3, 4, -1];
const CODES: DayCode[] = ['MO', 'TU', 'WE', 'TH', 'FR', 'SA', 'SU'];

export function MonthDayChooser({ choice, onChange }: { choice: MonthDayChoice; onChange(choice: MonthDayChoice): void }) {
  const set = (patch: Partial<MonthDayChoice>) => onChange({ ...choice, ...patch });
  return (
    <div className="flex flex-wrap items-center gap-1">
      <Select value={choice.mode} onValueChange={(mode) => set({ mode: mode as MonthDayChoice['mode'] })}>
        <SelectTrigger size="sm" aria-label="On day or on the">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          <SelectItem value="day">On day</SelectItem>
          <SelectItem value="weekday">On the</SelectItem>
        </SelectContent>
      </Select>
      {choice.mode === 'day' ? (
        <Select value={String(choice.day)} onValueChange={(day) => set({ day: Number(day) })}>
          <SelectTrigger size="sm" aria-label="Day of the month">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {DAYS.map((d) => (
              <SelectItem key={d} value={String(d)}>{`${d}${ordinalSuffix(d)}`}</SelectItem>
            ))}
            <SelectItem value="-1">Last day</SelectItem>
          </SelectContent>
        </Select>
      ) : (
        <>
          <Select value={String(choice.ord)} onValueChange={(ord) => set({ ord: Number(ord) })}>
            <SelectTrigger size="sm" aria-label="Which">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {ORDINALS.map((o) => (
                <SelectItem key={o} value={String(o)}>
                  {ordinalWords[o]}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
          <Select value={choice.weekday} onValueChange={(weekday) => set({ weekday: weekday as MonthDayChoice['weekday'] })}>
            <SelectTrigger size="sm" aria-label="Weekday">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {CODES.map((c) => (
                <SelectItem key={c} value={c}>
                  {dayNames[c]}
                </SelectItem>
              ))}
              <SelectItem value="weekday">weekday</SelectItem>
            </SelectContent>
          </Select>
        </>
      )}
    </div>
  );
}
