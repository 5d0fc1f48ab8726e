// Which local days a repeat rule falls on, and the first such day from an anchor.
//
// Trap: weekday ordinals ("2TU", "-1FR") always count within the month, also for yearly rules,
// and BYSETPOS is consulted only together with weekdays.
import { addDays, getDaysInMonth, startOfDay } from 'date-fns';
import { type RepeatRule, dayCodeOf, parseRepeatRule } from './repeat-rule';

/** Whether the rule falls on the local day of the given date. */
export function repeatAdmitsDay(rule: RepeatRule, day: Date): boolean {
  const date = day.getDate();
  const length = getDaysInMonth(day);
  if (rule.bymonth.length > 0 && !rule.bymonth.includes(day.getMonth() + 1)) return false;
  if (rule.bymonthday.length > 0 && !rule.bymonthday.some((n) => (n < 0 ? length + 1 + n : n) === date)) {
    return false;
  }
  if (rule.byday.length > 0) {
    const code = dayCodeOf(day);
    const fromStart = Math.floor((date - 1) / 7) + 1;
    const fromEnd = Math.floor((length - date) / 7) + 1;
    const fits = rule.byday.some((d) => d.day === code && (d.ord === 0 || d.ord === fromStart || d.ord === -fromEnd));
    if (!fits) return false;
    if (rule.bysetpos.length > 0) {
      const codes = new Set(rule.byday.map((d) => d.day));
      const set: number[] = [];
      for (let n = 1; n <= length; n++) {
        if (codes.has(dayCodeOf(new Date(day.getFullYear(), day.getMonth(), n)))) set.push(n);
      }
      const hit = rule.bysetpos.some((p) => (p > 0 ? set[p - 1] : set[set.length + p]) === date);
      if (!hit) return false;
    }
  }
  return true;
}

/** The first local day on or after the anchor's day (within 400 days) on which the rule falls. */
export function firstRepeatDay(text: string | null | undefined, anchor: Date): Date {
  const first = startOfDay(anchor);
  const rule = parseRepeatRule(text);
  if (rule === null || (rule.byday.length === 0 && rule.bymonthday.length === 0)) return first;
  for (let n = 0; n < 400; n++) {
    const day = addDays(first, n);
    if (repeatAdmitsDay(rule, day)) return day;
  }
  return first;
}
