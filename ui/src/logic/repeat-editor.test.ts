import { describe, expect, it } from 'vitest';
import { type RepeatEditorState, defaultRepeatUntil, repeatEditorState, repeatEditorText } from './repeat-editor';
import { parseDue } from '@/lib/due-dates';
import { parseRepeatRule, repeatAnchorOf } from './repeat-rule';
import { describeRepeatRule } from './repeat-text';
import { byZone, local } from './test-zone';

const now = local(2026, 3, 1, 0, 30);

describe('repeatEditorState', () => {
  it.each([
    ['FREQ=HOURLY', local(2025, 3, 5), { freq: 'WEEKLY', byday: [{ ord: 0, day: 'WE' }] }],
    ['FREQ=DAILY;BYDAY=XX', null, { freq: 'WEEKLY', byday: [{ ord: 0, day: 'SU' }] }],
    ['', local(2025, 3, 7), { freq: 'WEEKLY', byday: [{ ord: 0, day: 'FR' }] }],
  ])('%j opens as %j', (text, reference, rule) => {
    expect(repeatEditorState(text, reference, now).rule).toMatchObject(rule);
  });

  it.each([
    ['FREQ=MONTHLY', local(2025, 3, 29), { mode: 'day', day: 29, ord: -1, weekday: 'SA' }],
    ['FREQ=MONTHLY', local(2025, 3, 24), { mode: 'day', day: 24, ord: 4, weekday: 'MO' }],
    ['FREQ=MONTHLY', local(2025, 3, 25), { mode: 'day', day: 25, ord: -1, weekday: 'TU' }],
    ['FREQ=MONTHLY', local(2025, 2, 22), { mode: 'day', day: 22, ord: -1, weekday: 'SA' }],
    ['FREQ=MONTHLY', local(2025, 3, 8), { mode: 'day', day: 8, ord: 2, weekday: 'SA' }],
    ['FREQ=MONTHLY;BYMONTHDAY=-1', local(2025, 3, 8), { mode: 'day', day: -1, ord: 2 }],
    ['FREQ=MONTHLY;BYMONTHDAY=1,15', local(2025, 3, 8), { mode: 'day', day: 8 }],
    ['FREQ=MONTHLY;BYDAY=-1FR', local(2025, 3, 8), { mode: 'weekday', day: 8, ord: -1, weekday: 'FR' }],
    ['FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1', local(2025, 3, 8), { mode: 'weekday', ord: 1, weekday: 'weekday' }],
    ['FREQ=WEEKLY;BYDAY=MO,WE', null, { mode: 'day', day: 1, ord: 1, weekday: 'SU' }],
  ])('%s for %s chooses %j', (text, reference, choice) => {
    expect(repeatEditorState(text, reference, now).monthDay).toMatchObject(choice);
  });

  it.each([
    ['FREQ=YEARLY;BYMONTH=11,3', local(2025, 3, 8), 11, 'never'],
    ['FREQ=YEARLY', local(2025, 3, 8), 3, 'never'],
    ['FREQ=YEARLY;COUNT=2', null, 3, 'count'],
    ['FREQ=YEARLY;UNTIL=20270101', null, 3, 'until'],
  ])('%s for %s: month %i, end %s', (text, reference, month, end) => {
    const state = repeatEditorState(text, reference, now);
    expect([state.month, state.end]).toEqual([month, end]);
  });
});

describe('repeatEditorText', () => {
  const reference = local(2026, 3, 2, 9);
  type Change = (s: RepeatEditorState) => void;
  const save = (text: string, change: Change = () => {}, anchor: 'day' | 'utc' | null = null) => {
    const state = repeatEditorState(text, reference, now);
    change(state);
    return repeatEditorText(state, now, anchor);
  };

  it.each<[string, Change, string]>([
    ['FREQ=DAILY;BYHOUR=9', () => {}, 'FREQ=DAILY'],
    ['FREQ=WEEKLY;BYDAY=MO;WKST=SU;X-Y=1', () => {}, 'FREQ=WEEKLY;BYDAY=MO;WKST=SU'],
    ['FREQ=DAILY;BYDAY=MO;BYMONTH=2;BYMONTHDAY=3;BYSETPOS=1', () => {}, 'FREQ=DAILY'],
    ['FREQ=WEEKLY;BYDAY=1MO,FR;BYMONTH=2;BYMONTHDAY=3', () => {}, 'FREQ=WEEKLY;BYDAY=MO,FR'],
    ['FREQ=MONTHLY;BYMONTH=2', () => {}, 'FREQ=MONTHLY;BYMONTHDAY=2'],
    ['FREQ=MONTHLY;BYDAY=-1FR', () => {}, 'FREQ=MONTHLY;BYDAY=-1FR'],
    ['FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1', () => {}, 'FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1'],
    ['FREQ=MONTHLY', (s) => { s.monthDay.mode = 'weekday'; }, 'FREQ=MONTHLY;BYDAY=1MO'],
    ['FREQ=MONTHLY', (s) => { s.monthDay = { ...s.monthDay, mode: 'weekday', weekday: 'weekday', ord: 2 }; }, 'FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=2'],
    ['FREQ=YEARLY', () => {}, 'FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=2'],
    ['FREQ=YEARLY;BYMONTH=11;BYDAY=4TH', () => {}, 'FREQ=YEARLY;BYMONTH=11;BYDAY=4TH'],
    ['FREQ=WEEKLY;INTERVAL=2;FROM=COMPLETION', () => {}, 'FREQ=WEEKLY;INTERVAL=2;FROM=COMPLETION'],
    ['FREQ=WEEKLY', (s) => { s.end = 'count'; }, 'FREQ=WEEKLY;COUNT=5'],
    ['FREQ=WEEKLY;COUNT=3', (s) => { s.end = 'never'; }, 'FREQ=WEEKLY'],
    ['FREQ=WEEKLY;COUNT=3', (s) => { s.end = 'until'; }, 'FREQ=WEEKLY;UNTIL=20260530'],
    ['FREQ=WEEKLY', (s) => { s.end = 'until'; }, 'FREQ=WEEKLY;UNTIL=20260530'],
    ['FREQ=WEEKLY;UNTIL=20261231', (s) => { s.end = 'count'; }, 'FREQ=WEEKLY;COUNT=5'],
    [
      'FREQ=YEARLY;UNTIL=20261231T000000Z',
      () => {},
      `FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=2;UNTIL=${byZone('20261231', '20261230')}`,
    ],
  ])('%s saves %s', (text, change, expected) => {
    expect(save(text, change)).toBe(expected);
  });

  it('writes the last second of the chosen day in UTC for a task due at a UTC time, and it reads back as that day', () => {
    const text = save('FREQ=WEEKLY', (s) => { s.end = 'until'; s.rule.until = '2026-12-31'; }, 'utc');
    expect(text).toBe(byZone('FREQ=WEEKLY;UNTIL=20261231T225959Z', 'FREQ=WEEKLY;UNTIL=20270101T045959Z'));
    expect(parseRepeatRule(text)!.until).toBe('2026-12-31');
  });

  it('keeps an end in UTC from another client as written: it reads as the local day it falls on and saves back unchanged', () => {
    const text = 'FREQ=WEEKLY;BYDAY=MO;UNTIL=20261231T120000Z';
    const state = repeatEditorState(text, parseDue('2026-03-02T14:00:00Z')!.date, now);
    expect(state.end).toBe('until');
    expect(state.rule.until).toBe('2026-12-31');
    expect(describeRepeatRule(text)).toBe('Every week on Mon, until 31 Dec 2026');
    expect(repeatEditorText(state, now, 'utc')).toBe(text);
    state.rule.until = '2027-01-04';
    expect(repeatEditorText(state, now, 'utc')).toBe(
      byZone('FREQ=WEEKLY;BYDAY=MO;UNTIL=20270104T225959Z', 'FREQ=WEEKLY;BYDAY=MO;UNTIL=20270105T045959Z'),
    );
  });

  it('ends a rule of a task due at a UTC time on the chosen day, which reads back as that day', () => {
    const due = '2026-03-02T08:00:00Z';
    const state = repeatEditorState('FREQ=WEEKLY', parseDue(due)!.date, now);
    state.end = 'until';
    state.rule.until = '2026-12-31';
    const text = repeatEditorText(state, now, repeatAnchorOf({ due, start: null }));
    expect(text).toBe(byZone('FREQ=WEEKLY;UNTIL=20261231T225959Z', 'FREQ=WEEKLY;UNTIL=20270101T045959Z'));
    expect(describeRepeatRule(text)).toBe('Every week, until 31 Dec 2026');
  });

  it('offers and saves the local day 90 days after today, also just after local midnight', () => {
    expect(defaultRepeatUntil(now)).toBe('2026-05-30');
    expect(defaultRepeatUntil(local(2026, 3, 1, 23, 59))).toBe('2026-05-30');
    expect(save('FREQ=WEEKLY;BYDAY=MO', (s) => { s.end = 'until'; })).toBe('FREQ=WEEKLY;BYDAY=MO;UNTIL=20260530');
  });

  it('leaves the opened state untouched', () => {
    const state = repeatEditorState('FREQ=DAILY;BYHOUR=9;BYDAY=MO', reference, now);
    repeatEditorText(state, now, null);
    expect(state.rule.extra).toEqual(['BYHOUR=9']);
    expect(state.rule.byday).toEqual([{ ord: 0, day: 'MO' }]);
  });
});
