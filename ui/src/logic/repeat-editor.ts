// The repeat editor's logic: the state it opens with and the rule text its "Save" produces.
//
// Every day here is a local calendar day, the default end date included (today + 90 days).
import { addDays, format, getDaysInMonth, startOfDay } from 'date-fns';
import {
  type DayCode,
  type RepeatAnchor,
  type RepeatRule,
  WEEKDAY_CODES,
  buildRepeatRule,
  dayCodeOf,
  newRepeatRule,
  parseRepeatRule,
} from './repeat-rule';

/** "On day" (mode "day") or "On the" (mode "weekday") of a monthly or yearly rule. */
export interface MonthDayChoice {
  mode: 'day' | 'weekday';
  /** Day of the month, or -1 for the last day. */
  day: number;
  /** 1 to 4, or -1 for the last. */
  ord: number;
  /** A day, or "weekday" for Monday to Friday. */
  weekday: DayCode | 'weekday';
}

export type RepeatEnd = 'never' | 'count' | 'until';

export interface RepeatEditorState {
  rule: RepeatRule;
  monthDay: MonthDayChoice;
  /** Month 1 to 12 of a yearly rule. */
  month: number;
  end: RepeatEnd;
}

/** The count the editor offers when a rule has none. */
export const defaultRepeatCount = 5;

/** The end day the editor offers when a rule has none: the local day 90 days after today. */
export function defaultRepeatUntil(now: Date): string {
  return format(addDays(startOfDay(now), 90), 'yyyy-MM-dd');
}

/** The editor's state for a task's rule text and its reference date (due, else start; today when none). */
export function repeatEditorState(text: string | null | undefined, reference: Date | null, now: Date): RepeatEditorState {
  const base = reference ?? now;
  let rule = parseRepeatRule(text);
  if (rule === null) {
    rule = newRepeatRule('WEEKLY');
    rule.byday = [{ ord: 0, day: dayCodeOf(base) }];
  }
  const date = base.getDate();
  const inLastWeek = date > getDaysInMonth(base) - 7;
  let monthDay: MonthDayChoice = {
    mode: 'day',
    day: date,
    ord: inLastWeek ? -1 : Math.floor((date - 1) / 7) + 1,
    weekday: dayCodeOf(base),
  };
  const ordinalDays = rule.byday.filter((d) => d.ord !== 0);
  if (rule.bymonthday.length === 1) {
    monthDay = { ...monthDay, mode: 'day', day: rule.bymonthday[0] };
  } else if (rule.byday.length === 1 && ordinalDays.length === 1) {
    monthDay = { ...monthDay, mode: 'weekday', ord: ordinalDays[0].ord, weekday: ordinalDays[0].day };
  } else if (rule.bysetpos.length === 1 && rule.byday.length === 5) {
    monthDay = { ...monthDay, mode: 'weekday', ord: rule.bysetpos[0], weekday: 'weekday' };
  }
  const end: RepeatEnd = rule.count !== null ? 'count' : rule.until !== null ? 'until' : 'never';
  return { rule, monthDay, month: rule.bymonth[0] ?? base.getMonth() + 1, end };
}

function applyMonthDay(rule: RepeatRule, choice: MonthDayChoice): void {
  rule.byday = [];
  rule.bymonthday = [];
  rule.bysetpos = [];
  if (choice.mode === 'day') {
    rule.bymonthday = [choice.day];
  } else if (choice.weekday === 'weekday') {
    rule.byday = WEEKDAY_CODES.map((day) => ({ ord: 0, day }));
    rule.bysetpos = [choice.ord];
  } else {
    rule.byday = [{ ord: choice.ord, day: choice.weekday }];
  }
}

/** The rule text "Save" hands back; `anchor` is the kind of the date the task repeats from. */
export function repeatEditorText(state: RepeatEditorState, now: Date, anchor: RepeatAnchor): string {
  const rule: RepeatRule = {
    ...state.rule,
    byday: state.rule.byday.map((d) => ({ ...d })),
    bymonthday: [...state.rule.bymonthday],
    bymonth: [...state.rule.bymonth],
    bysetpos: [...state.rule.bysetpos],
    extra: state.rule.extra.filter((part) => /^WKST=/i.test(part)),
  };
  switch (rule.freq) {
    case 'DAILY':
      rule.byday = [];
      rule.bymonthday = [];
      rule.bysetpos = [];
      rule.bymonth = [];
      break;
    case 'WEEKLY':
      rule.bymonthday = [];
      rule.bysetpos = [];
      rule.bymonth = [];
      rule.byday = rule.byday.map((d) => ({ ord: 0, day: d.day }));
      break;
    case 'MONTHLY':
      rule.bymonth = [];
      applyMonthDay(rule, state.monthDay);
      break;
    case 'YEARLY':
      rule.bymonth = [state.month];
      applyMonthDay(rule, state.monthDay);
      break;
  }
  if (state.end === 'never') {
    rule.count = null;
    rule.until = null;
  } else if (state.end === 'count') {
    rule.until = null;
    rule.count = rule.count ?? defaultRepeatCount;
  } else {
    rule.count = null;
    rule.until = rule.until ?? defaultRepeatUntil(now);
  }
  return buildRepeatRule(rule, anchor);
}
