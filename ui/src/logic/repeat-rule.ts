// Repeat rules: the model of a rule text and reading and writing it (RRULE subset plus FROM=COMPLETION).
//
// Trap: UNTIL is a day to the user but an instant to other clients when the rule's anchor has a
// time: they stop the series at that instant. So the end of a chosen day is written in the anchor's
// kind (see `RepeatAnchor`): the date itself for whole days, the day's last second for floating
// times, and that local last second in UTC for UTC times (18 Dec in New York is
// "20261219T045959Z"). An UNTIL is read back as the local date it falls on, so the editor shows the
// day that was chosen. An UNTIL read from a text is written back as it came while the day it falls
// on is unchanged and its kind still fits the anchor.
import { format } from 'date-fns';
import { parseDue } from '@/lib/due-dates';

export type Freq = 'DAILY' | 'WEEKLY' | 'MONTHLY' | 'YEARLY';
export type DayCode = 'MO' | 'TU' | 'WE' | 'TH' | 'FR' | 'SA' | 'SU';

export interface RuleDay {
  ord: number;
  day: DayCode;
}

export interface RepeatRule {
  freq: Freq;
  interval: number;
  byday: RuleDay[];
  bymonthday: number[];
  bymonth: number[];
  bysetpos: number[];
  count: number | null;
  /** Last day of the repetition, "yyyy-MM-dd". */
  until: string | null;
  /** The UNTIL value as read, written back unchanged while `until` is still the day it spells. */
  untilWritten?: string;
  fromCompletion: boolean;
  extra: string[];
}

/** Kind of the date a rule repeats from (the task's start, else its due); null when it has none. */
export type RepeatAnchor = 'day' | 'utc' | 'floating' | null;

const FREQS: readonly Freq[] = ['DAILY', 'WEEKLY', 'MONTHLY', 'YEARLY'];
/** Day codes in JavaScript's weekday order (Sunday = 0). */
export const DAY_CODES: readonly DayCode[] = ['SU', 'MO', 'TU', 'WE', 'TH', 'FR', 'SA'];
export const WEEKDAY_CODES: readonly DayCode[] = ['MO', 'TU', 'WE', 'TH', 'FR'];

export function newRepeatRule(freq: Freq = 'WEEKLY'): RepeatRule {
  return {
    freq,
    interval: 1,
    byday: [],
    bymonthday: [],
    bymonth: [],
    bysetpos: [],
    count: null,
    until: null,
    fromCompletion: false,
    extra: [],
  };
}

/** The day code of a date's local weekday. */
export function dayCodeOf(date: Date): DayCode {
  return DAY_CODES[date.getDay()];
}

/** True when the days are exactly Monday to Friday, each once. */
export function isWorkWeek(days: readonly RuleDay[]): boolean {
  const codes = new Set(days.map((d) => d.day));
  return days.length === 5 && codes.size === 5 && WEEKDAY_CODES.every((c) => codes.has(c));
}

function readInteger(text: string): number | null {
  return /^[+-]?\d+$/.test(text) ? Number(text) : null;
}

function readIntegers(text: string): number[] {
  return text
    .split(',')
    .map((item) => readInteger(item.trim()))
    .filter((n): n is number => n !== null);
}

function validDay(year: number, month: number, day: number): string | null {
  const date = new Date(year, month - 1, day);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null;
  return format(date, 'yyyy-MM-dd');
}

/** The local date an UNTIL value falls on: a UTC time is placed in the local zone, any other value
 * is the date its first eight digits spell. */
function readUntil(value: string): string | null {
  const utc = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})Z$/.exec(value);
  if (utc) {
    const [y, mo, d, h, mi, s] = utc.slice(1).map(Number);
    if (validDay(y, mo, d) === null || h > 23 || mi > 59 || s > 60) return null;
    return format(new Date(Date.UTC(y, mo - 1, d, h, mi, s)), 'yyyy-MM-dd');
  }
  const day = /^(\d{4})(\d{2})(\d{2})/.exec(value);
  return day ? validDay(Number(day[1]), Number(day[2]), Number(day[3])) : null;
}

const BYDAY_ITEM = /^([+-]?\d{1,2})?(MO|TU|WE|TH|FR|SA|SU)$/;

/** The rule of a rule text, or null when the text is empty or outside the supported subset. */
export function parseRepeatRule(text: string | null | undefined): RepeatRule | null {
  if (!text) return null;
  const body = text.replace(/^RRULE:/i, '');
  const rule = newRepeatRule();
  let hasFreq = false;
  for (const part of body.split(';')) {
    const pieces = part.split('=');
    const key = pieces[0].trim().toUpperCase();
    const value = (pieces[1] ?? '').trim().toUpperCase();
    if (key === '') continue;
    switch (key) {
      case 'FREQ':
        if (!(FREQS as readonly string[]).includes(value)) return null;
        rule.freq = value as Freq;
        hasFreq = true;
        break;
      case 'INTERVAL':
        rule.interval = Math.max(1, readInteger(value) ?? 1);
        break;
      case 'COUNT': {
        // RFC 5545 counts are positive: zero, negative or unreadable counts mean no count.
        const count = readInteger(value);
        rule.count = count !== null && count > 0 ? count : null;
        break;
      }
      case 'UNTIL':
        rule.until = readUntil(value);
        if (rule.until !== null) rule.untilWritten = value;
        else delete rule.untilWritten;
        break;
      case 'BYDAY': {
        const days: RuleDay[] = [];
        for (const item of value.split(',')) {
          const m = BYDAY_ITEM.exec(item);
          if (!m) return null;
          days.push({ ord: m[1] ? Number(m[1]) : 0, day: m[2] as DayCode });
        }
        rule.byday = days;
        break;
      }
      case 'BYMONTHDAY':
        rule.bymonthday = readIntegers(value);
        break;
      case 'BYMONTH':
        rule.bymonth = readIntegers(value);
        break;
      case 'BYSETPOS':
        rule.bysetpos = readIntegers(value);
        break;
      case 'FROM':
        if (value === 'COMPLETION') rule.fromCompletion = true;
        else rule.extra.push(part.trim());
        break;
      default:
        rule.extra.push(part.trim());
    }
  }
  return hasFreq ? rule : null;
}

const UNTIL_KINDS: readonly [RegExp, Exclude<RepeatAnchor, null>][] = [
  [/^\d{8}$/, 'day'],
  [/^\d{8}T\d{6}Z$/, 'utc'],
  [/^\d{8}T\d{6}$/, 'floating'],
];

/** "yyyyMMddTHHmmssZ" of an instant. */
function utcStamp(at: Date): string {
  return at.toISOString().replace(/[-:]/g, '').replace(/\.\d+Z$/, 'Z');
}

/** An UNTIL value for the local day in the anchor's kind: the date, its last second, or that
 * local last second in UTC. */
function untilText(until: string, anchor: RepeatAnchor, written: string | undefined): string {
  const kind = anchor ?? 'day';
  if (written !== undefined && readUntil(written) === until) {
    if (UNTIL_KINDS.some(([shape, k]) => k === kind && shape.test(written))) return written;
  }
  const digits = until.replaceAll('-', '');
  if (kind === 'floating') return `${digits}T235959`;
  if (kind === 'utc') {
    const [y, mo, d] = until.split('-').map(Number);
    return utcStamp(new Date(y, mo - 1, d, 23, 59, 59));
  }
  return digits;
}

/** The rule text of a rule; UNTIL takes the kind of the date the rule repeats from. */
export function buildRepeatRule(rule: RepeatRule, anchor: RepeatAnchor = null): string {
  let text = `FREQ=${rule.freq}`;
  if (rule.interval > 1) text += `;INTERVAL=${rule.interval}`;
  if (rule.bymonth.length > 0) text += `;BYMONTH=${rule.bymonth.join(',')}`;
  if (rule.byday.length > 0) {
    text += `;BYDAY=${rule.byday.map((d) => (d.ord !== 0 ? `${d.ord}${d.day}` : d.day)).join(',')}`;
  }
  if (rule.bymonthday.length > 0) text += `;BYMONTHDAY=${rule.bymonthday.join(',')}`;
  if (rule.bysetpos.length > 0) text += `;BYSETPOS=${rule.bysetpos.join(',')}`;
  if (rule.count !== null) text += `;COUNT=${rule.count}`;
  else if (rule.until !== null) text += `;UNTIL=${untilText(rule.until, anchor, rule.untilWritten)}`;
  for (const part of rule.extra) text += `;${part}`;
  if (rule.fromCompletion) text += ';FROM=COMPLETION';
  return text;
}

/** The kind of a task's repeat anchor: its start when readable, else its due. */
export function repeatAnchorOf(task: { due: string | null; start: string | null }): RepeatAnchor {
  for (const text of [task.start, task.due]) {
    const date = parseDue(text);
    if (date !== null) return !date.hasTime ? 'day' : text!.trim().endsWith('Z') ? 'utc' : 'floating';
  }
  return null;
}
