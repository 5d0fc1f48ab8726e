// Repeat rules in words: the fixed word tables, the ready-made rules and the English description.
import { format } from 'date-fns';
import { type DayCode, type Freq, type RepeatRule, isWorkWeek, parseRepeatRule } from './repeat-rule';

export const dayNames: Readonly<Record<DayCode, string>> = {
  MO: 'Monday',
  TU: 'Tuesday',
  WE: 'Wednesday',
  TH: 'Thursday',
  FR: 'Friday',
  SA: 'Saturday',
  SU: 'Sunday',
};

export function shortDayName(code: DayCode): string {
  return dayNames[code].slice(0, 3);
}

export const monthNames: readonly string[] = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];

export const ordinalWords: Readonly<Record<number, string>> = {
  1: 'first',
  2: 'second',
  3: 'third',
  4: 'fourth',
  5: 'fifth',
  [-1]: 'last',
  [-2]: 'second to last',
};

export const unitWords: Readonly<Record<Freq, readonly [string, string]>> = {
  DAILY: ['day', 'days'],
  WEEKLY: ['week', 'weeks'],
  MONTHLY: ['month', 'months'],
  YEARLY: ['year', 'years'],
};

export type RepeatPresetValue = 'none' | 'daily' | 'weekdays' | 'weekly' | 'biweekly' | 'monthly' | 'yearly';

export interface RepeatPreset {
  value: RepeatPresetValue;
  label: string;
  rule: string | null;
}

export const repeatPresets: readonly RepeatPreset[] = [
  { value: 'none', label: 'Does not repeat', rule: null },
  { value: 'daily', label: 'Every day', rule: 'FREQ=DAILY' },
  { value: 'weekdays', label: 'Every weekday', rule: 'FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR' },
  { value: 'weekly', label: 'Every week', rule: 'FREQ=WEEKLY' },
  { value: 'biweekly', label: 'Every 2 weeks', rule: 'FREQ=WEEKLY;INTERVAL=2' },
  { value: 'monthly', label: 'Every month', rule: 'FREQ=MONTHLY' },
  { value: 'yearly', label: 'Every year', rule: 'FREQ=YEARLY' },
];

/** "st", "nd", "rd" or "th" for a number ("11th", "22nd"). */
export function ordinalSuffix(n: number): string {
  const abs = Math.abs(n);
  if (abs % 100 >= 11 && abs % 100 <= 13) return 'th';
  return ({ 1: 'st', 2: 'nd', 3: 'rd' } as Record<number, string>)[abs % 10] ?? 'th';
}

function ordinalWord(n: number): string {
  return ordinalWords[n] ?? String(n);
}

function monthDayText(day: number): string {
  if (day === -1) return 'last day';
  if (day < 0) return `${-day}${ordinalSuffix(-day)} to last day`;
  return `${day}${ordinalSuffix(day)}`;
}

/** "the 15th", "the last Friday", "the first weekday", or null when the rule names no day of the month. */
export function monthDayPhrase(rule: RepeatRule): string | null {
  const days = rule.byday;
  if (rule.bysetpos.length === 1 && days.length > 0 && days.every((d) => d.ord === 0)) {
    const which = isWorkWeek(days)
      ? 'weekday'
      : days.length === 1
        ? dayNames[days[0].day]
        : days.map((d) => shortDayName(d.day)).join('/');
    return `the ${ordinalWord(rule.bysetpos[0])} ${which}`;
  }
  if (days.length > 0 && days.every((d) => d.ord !== 0)) {
    return days.map((d) => `the ${ordinalWord(d.ord)} ${dayNames[d.day]}`).join(' and ');
  }
  if (rule.bymonthday.length > 0 && days.length === 0) {
    return `the ${rule.bymonthday.map(monthDayText).join(' and ')}`;
  }
  return null;
}

function describeRule(rule: RepeatRule): string {
  const [one, many] = unitWords[rule.freq];
  let text = rule.interval === 1 ? `Every ${one}` : `Every ${rule.interval} ${many}`;
  const phrase = monthDayPhrase(rule);
  switch (rule.freq) {
    case 'DAILY':
      if (rule.interval === 1 && isWorkWeek(rule.byday)) text = 'Every weekday';
      break;
    case 'WEEKLY':
      if (rule.byday.length > 0) {
        if (rule.interval === 1 && isWorkWeek(rule.byday)) text = 'Every weekday';
        else text += ` on ${rule.byday.map((d) => shortDayName(d.day)).join(', ')}`;
      }
      break;
    case 'MONTHLY':
      if (phrase !== null) text += ` on ${phrase}`;
      break;
    case 'YEARLY': {
      const months = rule.bymonth
        .filter((m) => m >= 1 && m <= 12)
        .map((m) => monthNames[m - 1])
        .join(', ');
      if (phrase !== null && months !== '') {
        const single = rule.bymonthday.length === 1 && rule.bymonthday[0] > 0 && rule.byday.length === 0;
        text += single ? ` on ${rule.bymonthday[0]} ${months}` : ` on ${phrase} of ${months}`;
      } else if (months !== '') {
        text += ` in ${months}`;
      }
      break;
    }
  }
  // A part the words cannot say makes the rule custom; how it repeats and ends is still told.
  if (rule.extra.length > 0) text = 'Custom repeat';
  if (rule.fromCompletion) text += ' after completion';
  if (rule.count !== null) {
    text += rule.count === 1 ? ', once more' : `, ${rule.count} times`;
  } else if (rule.until !== null) {
    const [y, m, d] = rule.until.split('-').map(Number);
    text += `, until ${format(new Date(y, m - 1, d), 'd MMM yyyy')}`;
  }
  return text;
}

/** The full English description of a rule text; null for an empty text. */
export function describeRepeatRule(text: string | null | undefined): string | null {
  if (!text) return null;
  const rule = parseRepeatRule(text);
  return rule === null ? 'Custom repeat' : describeRule(rule);
}

/** The preset whose rule text equals the given one; "none" for an empty text, else "custom". */
export function repeatPresetOf(text: string | null | undefined): RepeatPresetValue | 'custom' {
  if (!text) return 'none';
  const normal = text.toUpperCase().replace(/^RRULE:/, '');
  return repeatPresets.find((p) => p.rule === normal)?.value ?? 'custom';
}

/** The short label of a rule text: a preset's label, else the full description; null for none. */
export function repeatLabel(text: string | null | undefined): string | null {
  if (!text) return null;
  const preset = repeatPresetOf(text);
  if (preset !== 'custom') return repeatPresets.find((p) => p.value === preset)?.label ?? null;
  return describeRepeatRule(text);
}
