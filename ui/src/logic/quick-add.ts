// The quick-add parser: one typed line ("Pay rent tomorrow 9am !1 #home @personal every month")
// into the fields of a new task. Relative days count from the local day of the reference time.
//
// Trap: a time typed with a start day but no due day puts the due on the start day (or the rule's
// first day from it), never on today, so a task never falls due before it starts.
import { startOfDay } from 'date-fns';
import { dueTextOf } from '@/lib/due-dates';
import { DATE_PHRASE, type Found, cutPhrase, dateOfPhrase, findPhrase } from './quick-add-words';
import { firstRepeatDay } from './repeat-days';
import { readRepeatPhrase } from './repeat-phrase';

export interface QuickAddFields {
  summary: string;
  /** "yyyy-MM-dd", or with a time the UTC text "yyyy-MM-ddTHH:mm:00Z". */
  due: string | null;
  /** Always a whole day. */
  start: string | null;
  priority: number | null;
  categories: string[];
  rrule: string | null;
  /** The list name typed after "@", not yet resolved (see `matchList`). */
  list: string | null;
}

const PRIORITY = '(?<mark>!!!|!!|!1|!2|!3|!high|!medium|!med|!low|!)';
const PRIORITY_VALUE: Readonly<Record<string, number>> = {
  '!!!': 1, '!1': 1, '!high': 1,
  '!!': 5, '!2': 5, '!medium': 5, '!med': 5,
  '!3': 9, '!low': 9, '!': 9,
};
const NAME = '[\\p{L}\\p{N}_\\-/.]+';
const TAG = `#(?<tag>${NAME})`;
const LIST = `@(?<list>${NAME})`;
const COMPLETION = '(?:after|from)\\s+(?:completion|completing|done)';
const START = `(?:from|starting|starts)\\s+(?:${DATE_PHRASE})`;
const TIME_12 = '(?:at\\s+)?(?<hour>\\d{1,2})(?::(?<minute>[0-5]\\d))?\\s*(?<half>am|pm)';
const TIME_24 = '(?:at\\s+)?(?<hour>2[0-3]|[01]?\\d):(?<minute>[0-5]\\d)';
const DUE = `(?:on\\s+|due\\s+)?(?:${DATE_PHRASE})`;

function two(n: number): string {
  return String(n).padStart(2, '0');
}

function timeOf(found: Found): string {
  let hour = Number(found.groups.hour);
  if (found.groups.half) hour = (hour % 12) + (found.groups.half.toLowerCase() === 'pm' ? 12 : 0);
  return `${two(hour)}:${found.groups.minute ?? '00'}`;
}

/** The fields of a new task typed as one line; `reference` is the current time. */
export function parseQuickAdd(input: string, reference: Date): QuickAddFields {
  const today = startOfDay(reference);
  let text = ` ${input} `;
  let found: Found | null;

  let priority: number | null = null;
  if ((found = findPhrase(text, PRIORITY))) {
    priority = PRIORITY_VALUE[found.groups.mark!.toLowerCase()];
    text = cutPhrase(text, found);
  }

  const categories: string[] = [];
  while ((found = findPhrase(text, TAG, true))) {
    const tag = found.groups.tag!;
    if (!categories.includes(tag)) categories.push(tag);
    text = cutPhrase(text, found);
  }

  let list: string | null = null;
  if ((found = findPhrase(text, LIST, true))) {
    list = found.groups.list!;
    text = cutPhrase(text, found);
  }

  const repeat = readRepeatPhrase(text);
  text = repeat.text;
  let rrule = repeat.rule;
  if (rrule !== null && (found = findPhrase(text, COMPLETION))) {
    rrule += ';FROM=COMPLETION';
    text = cutPhrase(text, found);
  }

  let start: Date | null = null;
  if ((found = findPhrase(text, START))) {
    start = dateOfPhrase(found.groups, today);
    text = cutPhrase(text, found);
  }

  let time: string | null = null;
  if ((found = findPhrase(text, TIME_12) ?? findPhrase(text, TIME_24))) {
    time = timeOf(found);
    text = cutPhrase(text, found);
  }

  let due: Date | null = null;
  if ((found = findPhrase(text, DUE))) {
    due = dateOfPhrase(found.groups, today);
    text = cutPhrase(text, found);
  }

  const summary = text.replace(/\s+/g, ' ').trim();
  if (summary === '') {
    return { summary: input.trim(), due: null, start: null, priority: null, categories: [], rrule: null, list: null };
  }

  if (due === null && time !== null) {
    // Counted from the start day when one was typed, so the due never precedes the start.
    due = start === null ? today : rrule !== null ? firstRepeatDay(rrule, start) : start;
  }
  if (due === null && rrule !== null) due = firstRepeatDay(rrule, start ?? today);

  return {
    summary,
    due: due === null ? null : dueTextOf(due, time),
    start: start === null ? null : dueTextOf(start),
    priority,
    categories,
    rrule,
    list,
  };
}
