import { describe, expect, it } from 'vitest';
import { flatRows, nestRows } from './rows';
import { compareSmart } from './sorting';
import { task } from './test-tasks';

describe('child counts', () => {
  const parent = task({ id: 'p', uid: 'P' });
  const open = task({ id: 'c1', parentUid: 'P' });
  const done = task({ id: 'c2', parentUid: 'P', status: 'completed', completed: true });
  const elsewhere = task({ id: 'c3', parentUid: 'P', listId: 'L2' });

  it('counts the children of the same list, done ones apart, flat and nested alike', () => {
    const all = [parent, open, done, elsewhere];
    expect(flatRows([parent], all)[0]).toMatchObject({ childCount: 2, childDone: 1, depth: 0 });
    expect(nestRows(all, all, {}, compareSmart).find((r) => r.task === parent)).toMatchObject({ childCount: 2, childDone: 1 });
    expect(flatRows([open], all)[0]).toMatchObject({ childCount: 0, childDone: 0 });
  });

  it('gives the same row object while the task and its counts are the same', () => {
    const first = flatRows([parent], [parent, open]);
    expect(flatRows([parent], [parent, open])[0]).toBe(first[0]);
    const more = flatRows([parent], [parent, open, done]);
    expect(more[0]).not.toBe(first[0]);
    expect(more[0]).toMatchObject({ childCount: 2, childDone: 1 });
  });
});
