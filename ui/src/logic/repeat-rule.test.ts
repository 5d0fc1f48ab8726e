import { describe, expect, it } from 'vitest';
import { buildRepeatRule, parseRepeatRule, repeatAnchorOf } from './repeat-rule';
import { byZone } from './test-zone';

describe('parseRepeatRule', () => {
  it.each([
    ['', null],
    ['FREQ=HOURLY', null],
    ['FREQ=DAILY;BYDAY=XX', null],
    ['INTERVAL=2', null],
    ['FREQ=WEEKLY;BYDAY=MO,', null],
  ])('%j is unsupported', (text, expected) => {
    expect(parseRepeatRule(text)).toBe(expected);
  });

  it.each([
    ['RRULE:freq=monthly;byday=-1fr', { freq: 'MONTHLY', byday: [{ ord: -1, day: 'FR' }] }],
    ['FREQ=DAILY;INTERVAL=0', { interval: 1 }],
    ['FREQ=DAILY;INTERVAL=x', { interval: 1 }],
    ['FREQ=DAILY;COUNT=0', { count: null }],
    ['FREQ=DAILY;COUNT=-2', { count: null }],
    ['FREQ=DAILY;COUNT=4', { count: 4 }],
    ['FREQ=MONTHLY;BYMONTHDAY=1,x,-1', { bymonthday: [1, -1] }],
    ['FREQ=YEARLY;BYMONTH=2, 3', { bymonth: [2, 3] }],
    ['FREQ=DAILY;UNTIL=20261231', { until: '2026-12-31' }],
    ['FREQ=DAILY;UNTIL=20261231T120000', { until: '2026-12-31' }],
    ['FREQ=DAILY;UNTIL=20261399', { until: null }],
    ['FREQ=DAILY;UNTIL=2026', { until: null }],
    // A UTC end is the local date it falls on (the suite runs east and west of UTC).
    ['FREQ=DAILY;UNTIL=20261231T000000Z', { until: byZone('2026-12-31', '2026-12-30') }],
    ['FREQ=DAILY;UNTIL=20261231T235959Z', { until: byZone('2027-01-01', '2026-12-31') }],
    ['FREQ=DAILY;UNTIL=20270101T045959Z', { until: byZone('2027-01-01', '2026-12-31') }],
    ['FREQ=DAILY;UNTIL=20261219T045959Z', { until: byZone('2026-12-19', '2026-12-18') }],
    ['FREQ=DAILY;UNTIL=20261218T225959Z', { until: '2026-12-18' }],
    ['FREQ=DAILY;UNTIL=20261231T250000Z', { until: null }],
    ['FREQ=DAILY;FROM=COMPLETION', { fromCompletion: true, extra: [] }],
    ['FREQ=DAILY;from=completion=x', { fromCompletion: true }],
    ['FREQ=DAILY;FROM=start', { fromCompletion: false, extra: ['FROM=start'] }],
    [' FREQ = DAILY ; ByHour=9 ;;=x; wkst=su', { freq: 'DAILY', extra: ['ByHour=9', 'wkst=su'] }],
    ['BYDAY=2TU;FREQ=MONTHLY', { freq: 'MONTHLY', byday: [{ ord: 2, day: 'TU' }] }],
  ])('%j', (text, fields) => {
    expect(parseRepeatRule(text)).toMatchObject(fields);
  });
});

describe('buildRepeatRule', () => {
  it.each([
    'FREQ=WEEKLY;BYDAY=MO,WE,FR',
    'FREQ=MONTHLY;BYDAY=-1FR',
    'FREQ=WEEKLY;INTERVAL=2',
    'FREQ=WEEKLY;INTERVAL=2;FROM=COMPLETION',
    'FREQ=WEEKLY;COUNT=1',
    'FREQ=MONTHLY;BYMONTHDAY=1,-1',
    'FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=14',
    'FREQ=YEARLY;BYMONTH=11;BYDAY=4TH',
    'FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1',
    'FREQ=DAILY;BYHOUR=9',
    'FREQ=WEEKLY;BYDAY=MO;WKST=SU',
    'FREQ=DAILY;INTERVAL=3;UNTIL=20261231;FROM=COMPLETION',
    'FREQ=YEARLY;INTERVAL=2;BYMONTH=3;BYDAY=1SU;BYMONTHDAY=7;BYSETPOS=1;COUNT=9;X-A=1;FROM=COMPLETION',
  ])('%s reads back to itself', (text) => {
    expect(buildRepeatRule(parseRepeatRule(text)!)).toBe(text);
  });

  it.each([
    ['RRULE:freq=monthly;byday=-1fr', null, 'FREQ=MONTHLY;BYDAY=-1FR'],
    ['BYDAY=0MO;FREQ=WEEKLY', null, 'FREQ=WEEKLY;BYDAY=MO'],
    ['FREQ=YEARLY;UNTIL=20261231T000000Z', null, byZone('FREQ=YEARLY;UNTIL=20261231', 'FREQ=YEARLY;UNTIL=20261230')],
    ['FREQ=YEARLY;UNTIL=20261231T000000Z', 'utc', 'FREQ=YEARLY;UNTIL=20261231T000000Z'],
    [
      'FREQ=YEARLY;UNTIL=20261231T000000Z',
      'floating',
      byZone('FREQ=YEARLY;UNTIL=20261231T235959', 'FREQ=YEARLY;UNTIL=20261230T235959'),
    ],
    ['FREQ=YEARLY;UNTIL=20261231T120000', 'floating', 'FREQ=YEARLY;UNTIL=20261231T120000'],
    [
      'FREQ=YEARLY;UNTIL=20261231T120000',
      'utc',
      byZone('FREQ=YEARLY;UNTIL=20261231T225959Z', 'FREQ=YEARLY;UNTIL=20270101T045959Z'),
    ],
    ['FREQ=YEARLY;UNTIL=20261231', 'day', 'FREQ=YEARLY;UNTIL=20261231'],
    ['FREQ=DAILY;COUNT=2;UNTIL=20261231', null, 'FREQ=DAILY;COUNT=2'],
    ['FREQ=DAILY;UNTIL=20261231', 'day', 'FREQ=DAILY;UNTIL=20261231'],
    ['FREQ=DAILY;UNTIL=20261231', 'floating', 'FREQ=DAILY;UNTIL=20261231T235959'],
    // A UTC end is the last second of the local day (the engine's tests read these same texts).
    ['FREQ=DAILY;UNTIL=20261231', 'utc', byZone('FREQ=DAILY;UNTIL=20261231T225959Z', 'FREQ=DAILY;UNTIL=20270101T045959Z')],
    ['FREQ=DAILY;UNTIL=20260630', 'utc', byZone('FREQ=DAILY;UNTIL=20260630T215959Z', 'FREQ=DAILY;UNTIL=20260701T035959Z')],
    ['FREQ=DAILY;UNTIL=20261218', 'utc', byZone('FREQ=DAILY;UNTIL=20261218T225959Z', 'FREQ=DAILY;UNTIL=20261219T045959Z')],
    [
      'FREQ=WEEKLY;BYDAY=MO,TH;UNTIL=20261109',
      'utc',
      byZone('FREQ=WEEKLY;BYDAY=MO,TH;UNTIL=20261109T225959Z', 'FREQ=WEEKLY;BYDAY=MO,TH;UNTIL=20261110T045959Z'),
    ],
    [
      'FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20270326',
      'utc',
      byZone('FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20270326T225959Z', 'FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20270327T035959Z'),
    ],
    // An end another client wrote stays as written while its day is unchanged.
    ['FREQ=DAILY;UNTIL=20261218T235959Z', 'utc', 'FREQ=DAILY;UNTIL=20261218T235959Z'],
  ] as const)('%s with anchor %s', (text, anchor, expected) => {
    expect(buildRepeatRule(parseRepeatRule(text)!, anchor)).toBe(expected);
  });

  it.each(['day', 'utc', 'floating', null] as const)('a changed end day is written anew for anchor %s', (anchor) => {
    const rule = { ...parseRepeatRule('FREQ=DAILY;UNTIL=20261231T000000Z')!, until: '2027-01-15' };
    expect(parseRepeatRule(buildRepeatRule(rule, anchor))!.until).toBe('2027-01-15');
  });

  it.each(['day', 'utc', 'floating', null] as const)('an end day written for anchor %s reads back as that day', (anchor) => {
    for (const until of ['2026-12-31', '2026-03-29', '2026-10-25', '2027-01-01']) {
      const rule = { ...parseRepeatRule('FREQ=WEEKLY')!, until };
      expect(parseRepeatRule(buildRepeatRule(rule, anchor))!.until).toBe(until);
    }
  });
});

describe('repeatAnchorOf', () => {
  it.each([
    [{ start: null, due: null }, null],
    [{ start: null, due: '2026-03-02' }, 'day'],
    [{ start: null, due: '2026-03-02T08:00:00Z' }, 'utc'],
    [{ start: null, due: '2026-03-02T08:00:00' }, 'floating'],
    [{ start: '2026-03-01', due: '2026-03-02T08:00:00Z' }, 'day'],
    [{ start: 'garbage', due: '2026-03-02T08:00:00Z' }, 'utc'],
  ])('%j is %s', (task, kind) => {
    expect(repeatAnchorOf(task)).toBe(kind);
  });
});
