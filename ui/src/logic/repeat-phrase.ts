// The repeat phrases of quick add ("every other week", "every last friday", "every month on the
// 1st", "every mon and thu", "weekdays"): finds the first that fits, cuts it and gives its rule text.
//
// A day number needs its suffix ("1st", "15th"): "every 15" and "every 5 minutes" are no rule.
import { DAY_NAME, cutPhrase, dayCodeOfWord, findPhrase } from './quick-add-words';
import type { DayCode } from './repeat-rule';

const EVERY_N = 'every\\s+(?<n>\\d{1,3}|other)\\s+(?<unit>day|week|month|year)s?';
const EVERY_ORDINAL = `every\\s+(?<ord>first|1st|second|2nd|third|3rd|fourth|4th|last)\\s+(?<what>weekday|${DAY_NAME})(?:\\s+of\\s+the\\s+month)?`;
const EVERY_MONTH_DAY = 'every(?:\\s+month)?(?:\\s+on)?(?:\\s+the)?\\s+(?<num>\\d{1,2})(?:st|nd|rd|th)(?:\\s+of\\s+the\\s+month)?';
const EVERY_DAYS = `every\\s+(?<days>(?:${DAY_NAME})(?:\\s*(?:,|and|&)\\s*(?:${DAY_NAME}))*)`;
const WORDS = 'daily|every\\s+day|weekly|every\\s+week|monthly|every\\s+month|yearly|every\\s+year|weekdays|every\\s+weekday';

const UNIT_FREQ: Readonly<Record<string, string>> = { day: 'DAILY', week: 'WEEKLY', month: 'MONTHLY', year: 'YEARLY' };
const ORDINAL: Readonly<Record<string, number>> = {
  first: 1, '1st': 1, second: 2, '2nd': 2, third: 3, '3rd': 3, fourth: 4, '4th': 4, last: -1,
};
const WORD_RULE: Readonly<Record<string, string>> = {
  daily: 'FREQ=DAILY',
  'every day': 'FREQ=DAILY',
  weekly: 'FREQ=WEEKLY',
  'every week': 'FREQ=WEEKLY',
  monthly: 'FREQ=MONTHLY',
  'every month': 'FREQ=MONTHLY',
  yearly: 'FREQ=YEARLY',
  'every year': 'FREQ=YEARLY',
  weekdays: 'FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR',
  'every weekday': 'FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR',
};

export interface RepeatPhrase {
  /** The working text with the phrase cut out. */
  text: string;
  rule: string | null;
}

/** Reads the first repeat phrase of the working text. */
export function readRepeatPhrase(text: string): RepeatPhrase {
  let found = findPhrase(text, EVERY_N);
  if (found) {
    const g = found.groups;
    const n = g.n!.toLowerCase() === 'other' ? 2 : Math.max(1, Number(g.n));
    const rule = `FREQ=${UNIT_FREQ[g.unit!.toLowerCase()]}${n > 1 ? `;INTERVAL=${n}` : ''}`;
    return { text: cutPhrase(text, found), rule };
  }
  found = findPhrase(text, EVERY_ORDINAL);
  if (found) {
    const ord = ORDINAL[found.groups.ord!.toLowerCase()];
    const what = found.groups.what!;
    const rule =
      what.toLowerCase() === 'weekday'
        ? `FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=${ord}`
        : `FREQ=MONTHLY;BYDAY=${ord}${dayCodeOfWord(what)}`;
    return { text: cutPhrase(text, found), rule };
  }
  found = findPhrase(text, EVERY_MONTH_DAY);
  if (found) {
    const num = Number(found.groups.num);
    text = cutPhrase(text, found);
    if (num >= 1 && num <= 31) return { text, rule: `FREQ=MONTHLY;BYMONTHDAY=${num}` };
  }
  found = findPhrase(text, EVERY_DAYS);
  if (found) {
    const codes: DayCode[] = [];
    for (const word of found.groups.days!.split(/\s*(?:,|and|&)\s*/i)) {
      const code = dayCodeOfWord(word);
      if (!codes.includes(code)) codes.push(code);
    }
    return { text: cutPhrase(text, found), rule: `FREQ=WEEKLY;BYDAY=${codes.join(',')}` };
  }
  found = findPhrase(text, WORDS);
  if (found) {
    const words = text.slice(found.index, found.index + found.length).trim().toLowerCase().replace(/\s+/g, ' ');
    return { text: cutPhrase(text, found), rule: WORD_RULE[words] };
  }
  return { text, rule: null };
}
