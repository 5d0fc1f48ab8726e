// Run once in Europe/Berlin and once in America/New_York (npm run test:unit): west of UTC a day
// text read as UTC midnight falls on the previous day, so day faults show there.
import { differenceInCalendarDays, format } from 'date-fns';
import { describe, expect, it } from 'vitest';
import { dayHeading, dueLabel, fullDateText, sinceText } from './date-labels';
import { nextMonday, nextWeekday, quickDatePresets } from './date-presets';
import { dayDifference, dayText, dueTextOf, dueTimeText, isDueToday, isOverdue, parseDue } from './due-dates';

const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
// Wednesday 10 June 2026, 12:00 local time.
const now = new Date(2026, 5, 10, 12, 0, 0);
const due = (text: string) => parseDue(text)!;

describe('parseDue', () => {
  it('reads a day text as local midnight without a time', () => {
    const parsed = due('2026-03-01');
    expect(parsed.hasTime).toBe(false);
    expect([parsed.date.getFullYear(), parsed.date.getMonth(), parsed.date.getDate(), parsed.date.getHours()]).toEqual([2026, 2, 1, 0]);
    expect(dayText(parsed.date)).toBe('2026-03-01');
  });

  it.each([
    ['UTC time', '2026-03-01T08:30:00Z', new Date(Date.UTC(2026, 2, 1, 8, 30))],
    ['floating local time', '2026-03-01T08:30:00', new Date(2026, 2, 1, 8, 30)],
  ])('reads a %s as that instant with a time', (_name, text, instant) => {
    expect(parseDue(text)).toEqual({ date: instant, hasTime: true });
  });

  it.each([[null], [undefined], [''], ['soon'], ['2026-02-30'], ['2026-13-01']])('%j reads as nothing', (text) => {
    expect(parseDue(text)).toBeNull();
  });
});

describe('dueTextOf', () => {
  it('writes a day without a time as the local day', () => {
    expect(dueTextOf(new Date(2026, 2, 1, 23, 59))).toBe('2026-03-01');
    expect(dueTextOf(new Date(2026, 2, 1), '')).toBe('2026-03-01');
  });

  it('writes a local time as UTC without milliseconds', () => {
    const text = dueTextOf(new Date(2026, 6, 14), '09:05');
    expect(text).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:00Z$/);
    const back = new Date(text);
    expect([back.getDate(), back.getHours(), back.getMinutes()]).toEqual([14, 9, 5]);
    const expected: Record<string, string> = {
      'Europe/Berlin': '2026-07-14T07:05:00Z',
      'America/New_York': '2026-07-14T13:05:00Z',
    };
    if (expected[zone]) expect(text).toBe(expected[zone]);
  });

  it('counts a missing part of the time as 0', () => {
    expect(new Date(dueTextOf(new Date(2026, 6, 14), '9')).getHours()).toBe(9);
    expect(new Date(dueTextOf(new Date(2026, 6, 14), '9')).getMinutes()).toBe(0);
  });
});

describe('due state', () => {
  it.each([
    // text, dueTimeText, dayDifference, isOverdue, isDueToday
    ['2026-06-10', null, 0, false, true],
    ['2026-06-09', null, -1, true, false],
    ['2026-06-11', null, 1, false, false],
    [new Date(2026, 5, 10, 11, 59).toISOString(), '11:59', 0, true, true],
    [new Date(2026, 5, 10, 12, 1).toISOString(), '12:01', 0, false, true],
    ['2026-06-10T23:30:00', '23:30', 0, false, true],
  ])('%s', (text, time, days, overdue, today) => {
    const parsed = due(text);
    expect(dueTimeText(parsed)).toBe(time);
    expect(dayDifference(parsed, now)).toBe(days);
    expect(isOverdue(parsed, now)).toBe(overdue);
    expect(isDueToday(parsed, now)).toBe(today);
  });

  // Days whose clock changes in either zone: today runs from its local midnight to the next one,
  // 23 or 25 hours later, and follows `now` from one call to the next.
  it.each(['2026-03-08', '2026-03-29', '2026-10-25', '2026-11-01'])('today on %s', (day) => {
    const [y, m, d] = day.split('-').map(Number) as [number, number, number];
    const start = new Date(y, m - 1, d);
    const next = new Date(y, m - 1, d + 1);
    const at = (date: Date) => ({ date, hasTime: true });
    for (const clock of [new Date(y, m - 1, d, 0, 30), new Date(y, m - 1, d, 23, 30)]) {
      expect([start, new Date(next.getTime() - 1)].map((t) => isDueToday(at(t), clock))).toEqual([true, true]);
      expect([new Date(start.getTime() - 1), next].map((t) => isDueToday(at(t), clock))).toEqual([false, false]);
      expect(isOverdue(due(day), clock)).toBe(false);
      expect(isOverdue(due(dayText(new Date(y, m - 1, d - 1))), clock)).toBe(true);
    }
    const tomorrow = new Date(y, m - 1, d + 1, 12);
    expect([isDueToday(due(day), tomorrow), isOverdue(due(day), tomorrow), isDueToday(at(next), tomorrow)]).toEqual([false, true, true]);
  });

  it('nothing is neither overdue nor due today', () => {
    expect(isOverdue(null, now)).toBe(false);
    expect(isDueToday(null, now)).toBe(false);
    expect(dueTimeText(null)).toBeNull();
  });
});

describe('dueLabel', () => {
  it.each([
    ['2026-06-10', 'Today'],
    ['2026-06-11', 'Tomorrow'],
    ['2026-06-09', 'Yesterday'],
    ['2026-06-12', 'Friday'],
    ['2026-06-16', 'Tuesday'],
    ['2026-06-17', '17 Jun'],
    ['2026-06-08', '8 Jun'],
    ['2027-01-02', '2 Jan 2027'],
    ['2026-06-11T07:15:00', 'Tomorrow 07:15'],
    ['2026-06-20T18:00:00', '20 Jun 18:00'],
  ])('%s is %s', (text, label) => {
    expect(dueLabel(due(text), now)).toBe(label);
  });

  it('counts days across a daylight-saving change', () => {
    const march = new Date(2026, 2, 5, 12, 0);
    expect(dueLabel(due('2026-03-07'), march)).toBe('Saturday');
    expect(dueLabel(due('2026-03-12'), march)).toBe('12 Mar');
    expect(dueLabel(due('2026-03-31'), march)).toBe('31 Mar');
  });

  // The label and the day count are put together by hand; date-fns's patterns are the oracle, over
  // every day and a few times of day from two years back to two years ahead, at summer-time
  // changes, leap days, turns of the century and years of fewer than four digits.
  it('says what the date patterns say, on every day around today and at the calendar edges', () => {
    const days: Date[] = [];
    for (let offset = -800; offset <= 800; offset += 1) {
      for (const [hours, minutes] of [[0, 0], [1, 30], [9, 5], [23, 59]]) days.push(new Date(2026, 5, 10 + offset, hours, minutes));
    }
    for (const [year, month, day] of [[2000, 1, 29], [2100, 1, 28], [1900, 2, 1], [1600, 11, 31], [99, 0, 1], [5, 6, 7], [12345, 0, 1]]) {
      const date = new Date(2026, month, day, 8, 0);
      date.setFullYear(year);
      days.push(date);
    }
    for (const date of days) {
      for (const hasTime of [false, true]) {
        const parsed = { date, hasTime };
        const count = differenceInCalendarDays(date, now);
        const dayLabel = ({ '-1': 'Yesterday', '0': 'Today', '1': 'Tomorrow' } as Record<string, string>)[count] ?? (count >= 2 && count <= 6 ? format(date, 'EEEE') : format(date, date.getFullYear() === now.getFullYear() ? 'd MMM' : 'd MMM yyyy'));
        expect([dayDifference(parsed, now), dueLabel(parsed, now)]).toEqual([count, hasTime ? `${dayLabel} ${format(date, 'HH:mm')}` : dayLabel]);
      }
    }
  });
});

describe('dayHeading', () => {
  it.each([
    [new Date(2026, 5, 10), 'Today'],
    [new Date(2026, 5, 11), 'Tomorrow'],
    [new Date(2026, 5, 9), 'Tuesday, 9 June'],
    [new Date(2026, 5, 14), 'Sunday'],
    [new Date(2026, 5, 17), 'Wednesday, 17 June'],
    [new Date(2025, 11, 31), 'Wednesday, 31 December 2025'],
  ])('%s', (date, heading) => {
    expect(dayHeading(date, now)).toBe(heading);
  });
});

describe('fullDateText', () => {
  it.each([
    ['2026-03-01', '1 Mar 2026'],
    ['2026-03-01T08:30:00', '1 Mar 2026, 08:30'],
    ['not a date', null],
    [null, null],
  ])('%j', (text, expected) => {
    expect(fullDateText(text)).toBe(expected);
  });
});

describe('sinceText', () => {
  const ago = (ms: number) => new Date(now.getTime() - ms).toISOString();
  const s = 1000;
  const min = 60 * s;
  it.each([
    [ago(44 * s), 'just now'],
    [ago(45 * s), '1 min ago'],
    [ago(59 * min + 29 * s), '59 min ago'],
    [ago(59 * min + 30 * s), '1 h ago'],
    [ago(23 * 60 * min + 29 * min), '23 h ago'],
    [ago(23 * 60 * min + 30 * min), '9 Jun, 12:30'],
    [ago(-5 * min), 'just now'],
    [null, 'never'],
    [undefined, 'never'],
    ['garbage', 'never'],
  ])('%j gives %s', (time, text) => {
    expect(sinceText(time, now)).toBe(text);
  });

  it('also takes milliseconds since the epoch', () => {
    expect(sinceText(now.getTime() - 2 * 60 * min, now)).toBe('2 h ago');
  });
});

describe('presets and weekdays', () => {
  it('offers today, tomorrow and the next Monday at the start of their days', () => {
    expect(quickDatePresets(now).map((p) => [p.label, dayText(p.date), p.date.getHours()])).toEqual([
      ['Today', '2026-06-10', 0],
      ['Tomorrow', '2026-06-11', 0],
      ['Next week', '2026-06-15', 0],
    ]);
  });

  it('on a Monday, next week is seven days later', () => {
    const monday = new Date(2026, 5, 8, 8, 0);
    expect(dayText(quickDatePresets(monday)[2]!.date)).toBe('2026-06-15');
    expect(dayText(nextMonday(monday))).toBe('2026-06-15');
  });

  it('finds the next weekday strictly after the date', () => {
    expect(dayText(nextWeekday(now, 3))).toBe('2026-06-17');
    expect(dayText(nextWeekday(now, 4))).toBe('2026-06-11');
    expect(dayText(nextWeekday(new Date(2026, 2, 27), 1))).toBe('2026-03-30');
  });
});
