// Phrase matching for quick add: whole words in a padded working text, leftmost match, cutting,
// and the day names and date phrases that the parser's steps share.
//
// Every pattern here is fixed text of this module; typed text is never turned into a pattern.
import { addDays, nextDay } from 'date-fns';
import type { DayCode } from './repeat-rule';

/** A phrase found in the working text: where it starts (its leading space) and its groups. */
export interface Found {
  index: number;
  length: number;
  groups: Record<string, string | undefined>;
}

/**
 * The leftmost whole-word match of a pattern source: it must follow a whitespace character and be
 * followed by whitespace or the end. The working text is padded, so its start is whitespace too.
 */
export function findPhrase(text: string, source: string, unicode = false): Found | null {
  const re = new RegExp(`\\s(?:${source})(?=\\s|$)`, unicode ? 'iu' : 'i');
  const m = re.exec(text);
  return m ? { index: m.index, length: m[0].length, groups: { ...m.groups } } : null;
}

/** The text with a found phrase and the whitespace in front of it replaced by a single space. */
export function cutPhrase(text: string, found: Found): string {
  return `${text.slice(0, found.index)} ${text.slice(found.index + found.length)}`;
}

const DAY_WORDS: readonly [string, DayCode][] = [
  ['sunday', 'SU'], ['sun', 'SU'],
  ['monday', 'MO'], ['mon', 'MO'],
  ['tuesday', 'TU'], ['tues', 'TU'], ['tue', 'TU'],
  ['wednesday', 'WE'], ['wed', 'WE'],
  ['thursday', 'TH'], ['thurs', 'TH'], ['thur', 'TH'], ['thu', 'TH'],
  ['friday', 'FR'], ['fri', 'FR'],
  ['saturday', 'SA'], ['sat', 'SA'],
];

/** Alternatives of the day names, the longer spelling of each day first. */
export const DAY_NAME = DAY_WORDS.map(([word]) => word).join('|');

const WEEKDAY_INDEX: Readonly<Record<DayCode, 0 | 1 | 2 | 3 | 4 | 5 | 6>> = {
  SU: 0, MO: 1, TU: 2, WE: 3, TH: 4, FR: 5, SA: 6,
};

/** The rule code of a day name as typed (any case). */
export function dayCodeOfWord(word: string): DayCode {
  const lower = word.toLowerCase();
  const entry = DAY_WORDS.find(([w]) => w === lower);
  if (!entry) throw new Error(`not a day name: ${word}`);
  return entry[1];
}

/** A date phrase; the named groups tell which form matched. */
export const DATE_PHRASE = [
  '(?<today>today|tod)',
  '(?<tomorrow>tomorrow|tmrw|tmr)',
  '(?<nextWeek>next week)',
  'in\\s+(?<inDays>\\d{1,3})\\s+(?:days|day)',
  'in\\s+(?<inWeeks>\\d{1,3})\\s+(?:weeks|week)',
  `(?:next )?(?<dayName>${DAY_NAME})`,
  '(?<year>\\d{4})-(?<month>\\d{2})-(?<day>\\d{2})',
].join('|');

/** The local day a found date phrase names, counted from the local midnight `today`. */
export function dateOfPhrase(g: Found['groups'], today: Date): Date {
  if (g.today) return today;
  if (g.tomorrow) return addDays(today, 1);
  if (g.nextWeek) return nextDay(today, 1);
  if (g.inDays) return addDays(today, Number(g.inDays));
  if (g.inWeeks) return addDays(today, 7 * Number(g.inWeeks));
  if (g.dayName) return nextDay(today, WEEKDAY_INDEX[dayCodeOfWord(g.dayName)]);
  return new Date(Number(g.year), Number(g.month) - 1, Number(g.day));
}
