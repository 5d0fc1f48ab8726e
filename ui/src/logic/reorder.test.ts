import { describe, expect, it } from 'vitest';
import type { Task } from '@/bridge/records';
import { reorderUpdates } from './reorder';
import { task } from './test-tasks';

const t = (id: string, sortOrder: number | null, more: Partial<Task> = {}) => task({ id, sortOrder, ...more });

describe('reorderUpdates', () => {
  it.each<[string, Task[], Task, number, string | null, unknown[]]>([
    ['between 1024 and 2048', [t('a', 1024), t('b', 2048)], t('m', 5000), 1, null, [{ id: 'm', patch: { sortOrder: 1536 } }]],
    ['between 1024 and 1025', [t('a', 1024), t('b', 1025)], t('m', 5000), 1, null, [
      { id: 'm', patch: { sortOrder: 2048 } }, { id: 'b', patch: { sortOrder: 3072 } },
    ]],
    ['before the first', [t('a', 1024)], t('m', null), 0, null, [{ id: 'm', patch: { sortOrder: 0 } }]],
    ['after the last, index clamped', [t('a', 1024)], t('m', null), 9, null, [{ id: 'm', patch: { sortOrder: 2048 } }]],
    ['negative index clamped', [t('a', 1024)], t('m', null), -3, null, [{ id: 'm', patch: { sortOrder: 0 } }]],
    ['alone, keeping its rank', [t('m', 77)], t('m', 77), 0, null, []],
    ['alone without a rank', [], t('m', null, { created: '2001-01-01T00:01:00Z' }), 0, null, [{ id: 'm', patch: { sortOrder: 60 } }]],
    ['back to its own place', [t('a', 1024), t('m', 2048), t('b', 3072)], t('m', 2048), 1, null, []],
    ['to the top of its level', [t('a', 1024), t('m', 2048), t('b', 3072)], t('m', 2048), 0, null, [{ id: 'm', patch: { sortOrder: 0 } }]],
    ['ranks not increasing: the level is renumbered as shown', [t('a', 3000), t('b', 1000), t('c', 2000)], t('c', 2000), 0, null, [
      { id: 'c', patch: { sortOrder: 1024 } }, { id: 'a', patch: { sortOrder: 2048 } }, { id: 'b', patch: { sortOrder: 3072 } },
    ]],
    ['renumbering from a negative base', [t('a', -5000), t('b', -4999)], t('m', 9), 1, null, [
      { id: 'a', patch: { sortOrder: -3976 } }, { id: 'm', patch: { sortOrder: -2952 } }, { id: 'b', patch: { sortOrder: -1928 } },
    ]],
    ['under a new parent', [t('a', 1024), t('b', 2048)], t('m', 5000), 1, 'p', [{ id: 'm', patch: { parentUid: 'p', sortOrder: 1536 } }]],
    ['out to the top level, rank kept', [t('m', 1536, { parentUid: 'p' })], t('m', 1536, { parentUid: 'p' }), 0, null, [{ id: 'm', patch: { parentUid: null } }]],
    ['renumbered and reparented, rank kept', [t('a', 5), t('b', 5)], t('m', 1024, { parentUid: 'p' }), 0, null, [
      { id: 'm', patch: { parentUid: null } }, { id: 'a', patch: { sortOrder: 2048 } }, { id: 'b', patch: { sortOrder: 3072 } },
    ]],
  ])('%s', (_, siblings, moved, index, parent, expected) => {
    expect(reorderUpdates(siblings, moved, index, parent)).toEqual(expected);
  });
});
