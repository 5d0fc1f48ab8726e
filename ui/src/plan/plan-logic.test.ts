import { describe, expect, it } from 'vitest';
import type { CalEvent, Task } from '@/bridge/records';
import { task, utcText } from '@/logic/test-tasks';
import { byZone, local } from '@/logic/test-zone';
import { type Block, busyMinutes, columnLayout, dayRange, instantAt, minutesIntoDay, planCandidates, plannedTasks, snapMinutes, trayTasks } from './plan-logic';

const day = local(2025, 3, 5);
const now = local(2025, 3, 5, 10, 7);
const event = (from: [number, number], to: [number, number], over: Partial<CalEvent> = {}): CalEvent => ({
  id: `e${from.join()}`, calendarId: 'c', title: 'Event', start: utcText(2025, 3, 5, ...from), end: utcText(2025, 3, 5, ...to), allDay: false, location: null, color: null, ...over,
});

describe('dayRange', () => {
  it.each<[Date, string, string]>([
    [local(2025, 3, 5, 15), byZone('2025-03-04T23:00:00Z', '2025-03-05T05:00:00Z'), byZone('2025-03-05T23:00:00Z', '2025-03-06T05:00:00Z')],
    [local(2025, 3, 30), byZone('2025-03-29T23:00:00Z', '2025-03-30T04:00:00Z'), byZone('2025-03-30T22:00:00Z', '2025-03-31T04:00:00Z')],
    [local(2025, 3, 9), byZone('2025-03-08T23:00:00Z', '2025-03-09T05:00:00Z'), byZone('2025-03-09T23:00:00Z', '2025-03-10T04:00:00Z')],
  ])('%s', (d, from, to) => expect(dayRange(d)).toEqual({ from, to }));
});

describe('minutesIntoDay and instantAt', () => {
  const spring = byZone(local(2025, 3, 30), local(2025, 3, 9));
  it.each<[string, Date, Date, number]>([
    ['a morning time', day, local(2025, 3, 5, 9, 30), 570],
    ['before the day', day, local(2025, 3, 4, 23), 0],
    ['after the day', day, local(2025, 3, 6, 1), 1440],
    ['14:00 on the spring change day sits on the 14:00 line', spring, new Date(spring.getFullYear(), spring.getMonth(), spring.getDate(), 14), 840],
  ])('%s', (_name, d, at, minutes) => expect(minutesIntoDay(d, at)).toBe(minutes));

  it('builds the wall-clock time of the day', () => {
    expect(instantAt(day, 14 * 60)).toBe(byZone('2025-03-05T13:00:00Z', '2025-03-05T19:00:00Z'));
    expect(instantAt(spring, 14 * 60)).toBe(byZone('2025-03-30T12:00:00Z', '2025-03-09T18:00:00Z'));
  });
});

describe('snapMinutes', () => {
  it.each<[number, number | undefined, number]>([
    [14 * 60 + 22 - 15, 30, 840],
    [7, 30, 0],
    [8, 30, 15],
    [-40, 30, 0],
    [1439, undefined, 1425],
    [1439, 90, 1350],
    [1430, 10, 1425],
  ])('%i for %s min → %i', (m, d, expected) => expect(snapMinutes(m, d)).toBe(expected));
});

describe('columnLayout', () => {
  const place = (blocks: Block[]) => Object.fromEntries([...columnLayout(blocks)].map(([id, p]) => [id, [p.column, p.columns]]));
  it.each<[string, Block[], Record<string, [number, number]>]>([
    ['a 10:00 task and a 10:15 event side by side, 11:00 alone', [
      { id: 'task', start: 600, end: 630 }, { id: 'event', start: 615, end: 660 }, { id: 'late', start: 660, end: 690 },
    ], { task: [0, 2], event: [1, 2], late: [0, 1] }],
    ['a free column is reused in the group', [
      { id: 'a', start: 0, end: 120 }, { id: 'b', start: 0, end: 30 }, { id: 'c', start: 30, end: 60 },
    ], { a: [0, 2], b: [1, 2], c: [1, 2] }],
    ['short blocks count as 15 minutes', [{ id: 'a', start: 60, end: 60 }, { id: 'b', start: 70, end: 80 }], { a: [0, 2], b: [1, 2] }],
    ['ties by end descending, then id', [{ id: 'y', start: 0, end: 30 }, { id: 'x', start: 0, end: 30 }, { id: 'z', start: 0, end: 60 }], { z: [0, 3], x: [1, 3], y: [2, 3] }],
  ])('%s', (_name, blocks, expected) => expect(place(blocks)).toEqual(expected));
});

describe('busyMinutes', () => {
  it.each<[string, CalEvent[], Task[], number, number, number]>([
    ['nothing', [], [], 480, 1080, 0],
    ['an event and an overlapping task', [event([10, 15], [11, 0])], [task({ planned: utcText(2025, 3, 5, 10), plannedMinutes: 30 })], 480, 1080, 60],
    ['clipped to the window', [event([7, 0], [9, 0]), event([17, 30], [19, 0])], [], 480, 1080, 90],
    ['all-day events and completed tasks do not count', [event([0, 0], [0, 0], { allDay: true })], [task({ planned: utcText(2025, 3, 5, 9), status: 'completed' })], 480, 1080, 0],
    ['a task without minutes counts 30', [], [task({ planned: utcText(2025, 3, 5, 9) })], 480, 1080, 30],
  ])('%s', (_name, events, planned, from, to, busy) => expect(busyMinutes(day, events, planned, from, to)).toBe(busy));
});

describe('plannedTasks', () => {
  it('the day’s planned tasks by planned time, completed ones too', () => {
    const late = task({ id: 'late', planned: utcText(2025, 3, 5, 15) });
    const early = task({ id: 'early', planned: utcText(2025, 3, 5, 8), status: 'completed' });
    const other = task({ id: 'other', planned: utcText(2025, 3, 6, 8) });
    expect(plannedTasks([late, early, other], day).map((t) => t.id)).toEqual(['early', 'late']);
  });
});

describe('planCandidates', () => {
  it('today: Today’s members not planned today, overdue first, then priority, due, summary', () => {
    const tasks = [
      task({ id: 'plannedYesterday', due: '2025-03-05', planned: utcText(2025, 3, 4, 9), summary: 'b' }),
      task({ id: 'plannedToday', due: '2025-03-05', planned: utcText(2025, 3, 5, 9) }),
      task({ id: 'overdue', due: '2025-03-03', priority: 9 }),
      task({ id: 'high', due: '2025-03-05', priority: 1 }),
      task({ id: 'timed', due: utcText(2025, 3, 5, 8), summary: 'c' }),
      task({ id: 'a', due: '2025-03-05', summary: 'a' }),
      task({ id: 'snoozed', due: '2025-03-05', snoozedUntil: utcText(2025, 3, 5, 18) }),
      task({ id: 'done', due: '2025-03-05', status: 'completed', completedAt: utcText(2025, 3, 5, 9) }),
      task({ id: 'tomorrow', due: '2025-03-06' }),
    ];
    expect(planCandidates(tasks, day, now).map((t) => t.id)).toEqual(['overdue', 'high', 'a', 'plannedYesterday', 'timed']);
  });

  it('another day: due or starting that day', () => {
    const other = local(2025, 3, 7);
    const tasks = [task({ id: 'due', due: '2025-03-07' }), task({ id: 'starts', start: '2025-03-07' }), task({ id: 'no', due: '2025-03-05' })];
    expect(planCandidates(tasks, other, now).map((t) => t.id)).toEqual(['due', 'starts']);
  });

  it('the tray adds what this view unplanned, still unplanned and open', () => {
    const back = task({ id: 'back' });
    const replanned = task({ id: 'replanned', planned: utcText(2025, 3, 6, 9) });
    const due = task({ id: 'due', due: '2025-03-05' });
    expect(trayTasks([back, replanned, due], day, now, new Set(['back', 'replanned', 'due'])).map((t) => t.id)).toEqual(['due', 'back']);
  });
});
