import { describe, expect, it } from 'vitest';
import type { Task } from '@/bridge/records';
import { isSnoozed, nextSnoozeEnd, plannedOn, startsLater } from './task-timing';
import { task, utcText } from './test-tasks';
import { local } from './test-zone';

const now = local(2026, 3, 28, 23, 30); // the evening before Berlin's spring change

describe('task timing', () => {
  it.each<[Partial<Task>, boolean]>([
    [{ start: '2026-03-29' }, true],
    [{ start: '2026-03-28' }, false],
    [{ start: utcText(2026, 3, 29, 0, 10) }, true],
    [{ start: utcText(2026, 3, 28, 23, 50) }, false],
    [{ start: 'garbage' }, false],
    [{}, false],
  ])('starts later: %j %s', (fields, expected) => {
    expect(startsLater(task(fields), now)).toBe(expected);
  });

  it.each<[Partial<Task>, boolean]>([
    [{ snoozedUntil: utcText(2026, 3, 28, 23, 31) }, true],
    [{ snoozedUntil: utcText(2026, 3, 28, 23, 30) }, false],
    [{ snoozedUntil: 'garbage' }, false],
    [{}, false],
  ])('snoozed: %j %s', (fields, expected) => {
    expect(isSnoozed(task(fields), now)).toBe(expected);
  });

  it('finds the earliest snooze end ahead among open tasks', () => {
    const tasks = [
      task({ snoozedUntil: utcText(2026, 3, 30, 9) }),
      task({ snoozedUntil: utcText(2026, 3, 29, 9), status: 'completed' }),
      task({ snoozedUntil: utcText(2026, 3, 28, 9) }),
      task({ snoozedUntil: utcText(2026, 3, 29, 12) }),
    ];
    expect(nextSnoozeEnd(tasks, now)?.getTime()).toBe(local(2026, 3, 29, 12).getTime());
    expect(nextSnoozeEnd([task()], now)).toBeNull();
  });

  it.each<[string | null, Date, boolean]>([
    [utcText(2026, 3, 29, 0, 15), local(2026, 3, 29, 12), true],
    [utcText(2026, 3, 29, 0, 15), local(2026, 3, 28, 12), false],
    [null, local(2026, 3, 29), false],
  ])('planned %s on %s: %s', (planned, day, expected) => {
    expect(plannedOn(task({ planned }), day)).toBe(expected);
  });
});
