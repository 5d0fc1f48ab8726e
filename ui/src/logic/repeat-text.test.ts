import { describe, expect, it } from 'vitest';
import { describeRepeatRule, ordinalSuffix, repeatLabel, repeatPresetOf, repeatPresets } from './repeat-text';
import { byZone } from './test-zone';

describe('describeRepeatRule', () => {
  it.each([
    ['', null],
    ['FREQ=HOURLY', 'Custom repeat'],
    ['FREQ=DAILY;BYDAY=XX', 'Custom repeat'],
    ['FREQ=DAILY', 'Every day'],
    ['FREQ=DAILY;INTERVAL=3', 'Every 3 days'],
    ['FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR', 'Every weekday'],
    ['FREQ=DAILY;INTERVAL=2;BYDAY=MO,TU,WE,TH,FR', 'Every 2 days'],
    ['FREQ=WEEKLY;BYDAY=MO,WE,FR', 'Every week on Mon, Wed, Fri'],
    ['FREQ=WEEKLY;BYDAY=FR,TH,WE,TU,MO', 'Every weekday'],
    ['FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TU,WE,TH,FR', 'Every 2 weeks on Mon, Tue, Wed, Thu, Fri'],
    ['FREQ=WEEKLY;INTERVAL=2', 'Every 2 weeks'],
    ['FREQ=WEEKLY;INTERVAL=2;FROM=COMPLETION', 'Every 2 weeks after completion'],
    ['FREQ=WEEKLY;COUNT=1', 'Every week, once more'],
    ['FREQ=WEEKLY;COUNT=3', 'Every week, 3 times'],
    ['FREQ=YEARLY;UNTIL=20261231', 'Every year, until 31 Dec 2026'],
    // A UTC end reads as the local day it falls on.
    ['FREQ=YEARLY;UNTIL=20261231T120000Z', 'Every year, until 31 Dec 2026'],
    ['FREQ=YEARLY;UNTIL=20261231T225959Z', 'Every year, until 31 Dec 2026'],
    ['FREQ=YEARLY;UNTIL=20270101T045959Z', byZone('Every year, until 1 Jan 2027', 'Every year, until 31 Dec 2026')],
    ['FREQ=MONTHLY', 'Every month'],
    ['FREQ=MONTHLY;BYMONTHDAY=15', 'Every month on the 15th'],
    ['FREQ=MONTHLY;BYMONTHDAY=1,-1', 'Every month on the 1st and last day'],
    ['FREQ=MONTHLY;BYMONTHDAY=-2', 'Every month on the 2nd to last day'],
    ['FREQ=MONTHLY;BYMONTHDAY=11,12,13,22,23', 'Every month on the 11th and 12th and 13th and 22nd and 23rd'],
    ['FREQ=MONTHLY;BYMONTHDAY=-11', 'Every month on the 11th to last day'],
    ['FREQ=MONTHLY;BYDAY=-1FR', 'Every month on the last Friday'],
    ['FREQ=MONTHLY;BYDAY=2TU,-2MO', 'Every month on the second Tuesday and the second to last Monday'],
    ['FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1', 'Every month on the first weekday'],
    ['FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1', 'Every month on the last weekday'],
    ['FREQ=MONTHLY;BYDAY=SA;BYSETPOS=5', 'Every month on the fifth Saturday'],
    ['FREQ=MONTHLY;BYDAY=SA,SU;BYSETPOS=-3', 'Every month on the -3 Sat/Sun'],
    ['FREQ=MONTHLY;BYDAY=MO,FR;BYSETPOS=1,2', 'Every month'],
    ['FREQ=MONTHLY;BYMONTH=3;BYMONTHDAY=4', 'Every month on the 4th'],
    ['FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=14', 'Every year on 14 February'],
    ['FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1', 'Every year on the last day of February'],
    ['FREQ=YEARLY;BYMONTH=11;BYDAY=4TH', 'Every year on the fourth Thursday of November'],
    ['FREQ=YEARLY;BYMONTH=3', 'Every year in March'],
    ['FREQ=YEARLY;BYMONTH=3,13,9', 'Every year in March, September'],
    ['FREQ=YEARLY;BYMONTHDAY=14', 'Every year'],
    ['FREQ=DAILY;BYHOUR=9', 'Custom repeat'],
    ['FREQ=WEEKLY;BYDAY=MO;WKST=SU', 'Custom repeat'],
    ['FREQ=DAILY;BYHOUR=9;COUNT=3', 'Custom repeat, 3 times'],
    ['FREQ=DAILY;BYHOUR=9;FROM=COMPLETION', 'Custom repeat after completion'],
  ])('%j reads %j', (text, words) => {
    expect(describeRepeatRule(text)).toBe(words);
  });
});

describe('ordinalSuffix', () => {
  it.each([
    [1, 'st'], [2, 'nd'], [3, 'rd'], [4, 'th'], [11, 'th'], [12, 'th'], [13, 'th'],
    [21, 'st'], [22, 'nd'], [23, 'rd'], [31, 'st'], [111, 'th'], [101, 'st'],
  ])('%i takes %s', (n, suffix) => {
    expect(ordinalSuffix(n)).toBe(suffix);
  });
});

describe('repeatPresetOf and repeatLabel', () => {
  it.each([
    ['', 'none', null],
    [null, 'none', null],
    ['FREQ=DAILY', 'daily', 'Every day'],
    ['rrule:freq=weekly;byday=mo,tu,we,th,fr', 'weekdays', 'Every weekday'],
    ['FREQ=WEEKLY;INTERVAL=2', 'biweekly', 'Every 2 weeks'],
    ['FREQ=WEEKLY;INTERVAL=2;FROM=COMPLETION', 'custom', 'Every 2 weeks after completion'],
    ['INTERVAL=2;FREQ=WEEKLY', 'custom', 'Every 2 weeks'],
    ['FREQ=HOURLY', 'custom', 'Custom repeat'],
    ['FREQ=YEARLY', 'yearly', 'Every year'],
  ])('%j is %s, labelled %j', (text, preset, label) => {
    expect(repeatPresetOf(text)).toBe(preset);
    expect(repeatLabel(text)).toBe(label);
  });

  it('lists the seven presets in menu order', () => {
    expect(repeatPresets.map((p) => p.value)).toEqual([
      'none', 'daily', 'weekdays', 'weekly', 'biweekly', 'monthly', 'yearly',
    ]);
  });
});
