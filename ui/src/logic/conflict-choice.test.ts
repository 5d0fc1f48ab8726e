import { describe, expect, it } from 'vitest';
import type { HistoryEntry, Task, VersionSource } from '@/bridge/records';
import { answerLabel, initialPicks, resolutionFor, type Picks } from './conflict-choice';
import { task } from './test-tasks';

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

describe('initialPicks with the history of the task', () => {
  // Both devices started from BASE; history entries are newest first, as the native side answers.
  const BASE: Partial<Task> = { summary: 'Plan', description: 'old notes', due: null, modified: '2025-03-01T08:00:00Z' };
  const at = (source: VersionSource, fields: Partial<Task>): HistoryEntry => ({ at: T1, source, task: task({ id: 'c', ...BASE, ...fields }) });
  const mineTitle = { summary: 'Plan the trip', modified: T2 };
  const theirsNotes = { description: 'new notes', modified: T1 };

  it.each<[string, Partial<Task>, Partial<Task>, (m: Partial<Task>, t: Partial<Task>) => HistoryEntry[], Picks, string]>([
    [
      'title changed here later, notes elsewhere: each starts on the side that changed it',
      mineTitle, theirsNotes,
      (m, t) => [at('elsewhere', t), at('here', m), at('earlier', {})],
      { summary: 'mine', description: 'theirs' }, 'Keep my picks',
    ],
    [
      'the same, the task having been made here',
      mineTitle, theirsNotes,
      (m, t) => [at('elsewhere', t), at('here', m), at('created', {})],
      { summary: 'mine', description: 'theirs' }, 'Keep my picks',
    ],
    [
      'the local change touched no compared field: the other device\'s notes start on its side',
      { sortOrder: 4, modified: T2 }, theirsNotes,
      (_, t) => [at('elsewhere', t), at('elsewhere', {})],
      { description: 'theirs' }, 'Keep the other version',
    ],
    [
      'a field changed on both sides starts on the newer side',
      { summary: 'Plan A', due: '2025-03-09', modified: T1 }, { summary: 'Plan B', description: 'new notes', modified: T2 },
      (m, t) => [at('elsewhere', t), at('here', m), at('elsewhere', {})],
      { summary: 'theirs', due: 'mine', description: 'theirs' }, 'Keep my picks',
    ],
    [
      'several local versions: a field whose starting value depends on which reached the server starts on the newer side',
      { summary: 'Plan X', due: '2025-03-09', modified: T1 }, { description: 'new notes', modified: T2 },
      (m, t) => [at('elsewhere', t), at('here', m), at('here', { summary: 'Plan X' }), at('earlier', {})],
      { summary: 'theirs', due: 'mine', description: 'theirs' }, 'Keep my picks',
    ],
    [
      'a rename made here while the conflict waited, after the version that came with it: the other device\'s priority starts on its side',
      { summary: 'My plan', description: 'my notes', modified: T2 }, { summary: 'Their plan', priority: 1, modified: T1 },
      (m, t) => [at('here', m), at('elsewhere', t), at('here', { description: 'my notes' }), at('created', {})],
      { summary: 'mine', priority: 'theirs', description: 'mine' }, 'Keep my picks',
    ],
    [
      'the history does not hold this device\'s version: every row on the newer side',
      mineTitle, theirsNotes,
      (_, t) => [at('elsewhere', t), at('earlier', {})],
      { summary: 'mine', description: 'mine' }, 'Keep this device’s version',
    ],
    [
      'a version made here with nothing before it: every row on the newer side',
      mineTitle, theirsNotes,
      (m, t) => [at('elsewhere', t), at('here', m)],
      { summary: 'mine', description: 'mine' }, 'Keep this device’s version',
    ],
    [
      'an empty history: every row on the newer side',
      mineTitle, theirsNotes,
      () => [],
      { summary: 'mine', description: 'mine' }, 'Keep this device’s version',
    ],
  ])('%s', (_, mine, theirs, history, picks, label) => {
    const conflict = both({ ...BASE, ...mine }, { ...BASE, ...theirs });
    const chosen = initialPicks(conflict, history(mine, theirs));
    expect(chosen).toEqual(picks);
    expect(answerLabel(conflict, chosen)).toBe(label);
  });

  it('the mixed start sends the title alone, leaving the other device\'s notes in place', () => {
    const conflict = both({ ...BASE, ...mineTitle }, { ...BASE, ...theirsNotes });
    const picks = initialPicks(conflict, [at('elsewhere', theirsNotes), at('here', mineTitle), at('earlier', {})]);
    expect(resolutionFor(conflict, picks)).toEqual({ keep: 'merge', patch: { summary: 'Plan the trip' } });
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
