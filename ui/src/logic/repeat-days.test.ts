import { format } from 'date-fns';
import { describe, expect, it } from 'vitest';
import { firstRepeatDay, repeatAdmitsDay } from './repeat-days';
import { parseRepeatRule } from './repeat-rule';
import { local } from './test-zone';

const day = (d: Date) => format(d, 'yyyy-MM-dd');

describe('firstRepeatDay', () => {
  it.each([
    ['FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1', local(2025, 3, 1), '2025-03-31'],
    ['FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1', local(2025, 3, 1), '2025-03-03'],
    ['FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=2', local(2025, 3, 5), '2025-04-02'],
    ['FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30', local(2025, 3, 1, 15, 30), '2025-03-01'],
    ['FREQ=DAILY', local(2025, 3, 1, 23, 59), '2025-03-01'],
    ['FREQ=HOURLY;BYDAY=MO', local(2025, 3, 1), '2025-03-01'],
    ['FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29', local(2027, 3, 1), '2028-02-29'],
    ['FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29', local(2025, 3, 1), '2025-03-01'],
    ['FREQ=MONTHLY;BYMONTHDAY=1', local(2026, 3, 1, 10), '2026-03-01'],
    ['FREQ=MONTHLY;BYMONTHDAY=1', local(2026, 3, 2), '2026-04-01'],
    ['FREQ=MONTHLY;BYMONTHDAY=-1', local(2026, 2, 3), '2026-02-28'],
    ['FREQ=MONTHLY;BYMONTHDAY=31', local(2026, 4, 3), '2026-05-31'],
    ['FREQ=MONTHLY;BYDAY=-1FR', local(2025, 3, 1), '2025-03-28'],
    ['FREQ=MONTHLY;BYDAY=2TU', local(2025, 3, 12), '2025-04-08'],
    ['FREQ=YEARLY;BYMONTH=11;BYDAY=4TH', local(2025, 1, 1), '2025-11-27'],
    ['FREQ=YEARLY;BYDAY=1MO', local(2025, 3, 5), '2025-04-07'],
    ['FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR', local(2026, 3, 28), '2026-03-30'],
  ])('%s from %s gives %s', (rule, anchor, expected) => {
    expect(day(firstRepeatDay(rule, anchor))).toBe(expected);
  });
});

describe('repeatAdmitsDay', () => {
  it.each([
    ['FREQ=MONTHLY;BYMONTHDAY=14;BYSETPOS=2', local(2025, 3, 14), true],
    ['FREQ=MONTHLY;BYMONTHDAY=14;BYDAY=FR', local(2025, 3, 14), true],
    ['FREQ=MONTHLY;BYMONTHDAY=14;BYDAY=MO', local(2025, 3, 14), false],
    ['FREQ=YEARLY;BYMONTH=3', local(2025, 4, 14), false],
    ['FREQ=MONTHLY;BYDAY=-1FR,1FR', local(2025, 3, 7), true],
    ['FREQ=MONTHLY;BYDAY=-1FR,1FR', local(2025, 3, 14), false],
    ['FREQ=MONTHLY;BYDAY=FR;BYSETPOS=-2', local(2025, 3, 21), true],
  ])('%s on %s: %s', (rule, date, expected) => {
    expect(repeatAdmitsDay(parseRepeatRule(rule)!, date)).toBe(expected);
  });
});
