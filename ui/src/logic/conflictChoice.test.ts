import { describe, expect, it } from 'vitest';
import type { Task } from '@/bridge/records';
import { answerLabel, initialPicks, resolutionFor, type Picks } from './conflictChoice';
import { task } from './testTasks';

const T1 = '2025-03-05T09:00:00Z';
const T2 = '2025-03-05T10:00:00Z';

function both(mine: Partial<Task>, theirs: Partial<Task>) {
  return { mine: task({ id: 'c', ...mine }), theirs: task({ id: 'c', ...theirs }) };
}

describe('initialPicks', () => {
  it.each<[string, string | null, string | null, string]>([
    ['equal times', T1, T1, 'mine'],
    ['this device newer', T2, T1, 'mine'],
    ['the other newer', T1, T2, 'theirs'],
    ['this device without a time', null, T1, 'theirs'],
    ['neither with a time', null, null, 'mine'],
  ])('%s: every row on %s', (_, mine, theirs, side) => {
    const picks = initialPicks(both({ modified: mine, summary: 'A', due: '2025-03-05' }, { modified: theirs, summary: 'B' }));
    expect(picks).toEqual({ summary: side, due: side });
  });
});

describe('resolutionFor and the answer label', () => {
  const conflict = both({ summary: 'Mine', due: '2025-03-05', priority: 1, modified: T1 }, { summary: 'Theirs', due: null, priority: 3, modified: T1 });

  it.each<[string, Picks, unknown, string]>([
    ['title here, due there', { summary: 'mine', due: 'theirs' }, { keep: 'merge', patch: { summary: 'Mine' } }, 'Keep my picks'],
    ['due here only', { summary: 'theirs', due: 'mine' }, { keep: 'merge', patch: { due: '2025-03-05' } }, 'Keep my picks'],
    ['all here', { summary: 'mine', due: 'mine' }, { keep: 'mine' }, 'Keep this device’s version'],
    ['none here', { summary: 'theirs', due: 'theirs' }, { keep: 'theirs' }, 'Keep the other version'],
    ['a row without a choice counts as the other', { summary: 'mine' }, { keep: 'merge', patch: { summary: 'Mine' } }, 'Keep my picks'],
    ['no choices', {}, { keep: 'theirs' }, 'Keep the other version'],
  ])('%s', (_, picks, resolution, label) => {
    expect(resolutionFor(conflict, picks)).toEqual(resolution);
    expect(answerLabel(conflict, picks)).toBe(label);
  });

  it.each<[string, string | null, string | null, string, string]>([
    ['equal times keep this device', T1, T1, 'mine', 'Keep this device’s version'],
    ['this device newer keeps it', T2, T1, 'mine', 'Keep this device’s version'],
    ['the other newer keeps the other', T1, T2, 'theirs', 'Keep the other version'],
  ])('no compared field differs, %s', (_, mine, theirs, keep, label) => {
    const same = both({ sortOrder: 5, priority: 2, modified: mine }, { sortOrder: 9, priority: 4, modified: theirs });
    const picks = initialPicks(same);
    expect(picks).toEqual({});
    expect(resolutionFor(same, picks)).toEqual({ keep });
    expect(answerLabel(same, picks)).toBe(label);
  });
});
