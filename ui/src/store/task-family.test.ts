import { describe, expect, it } from 'vitest';
import { task } from '@/logic/test-tasks';
import { childrenOf, taskByUid } from './task-family';
import { taskMapOf, withTask } from './task-map';

// Two lists that share UIDs: a parent is looked for in its own list only. "P" appears twice in L1
// (a copy the server holds twice); the first in the map's order is the parent.
const tasks = taskMapOf([
  task({ id: 'p1', uid: 'P', listId: 'L1' }),
  task({ id: 'p2', uid: 'P', listId: 'L1' }),
  task({ id: 'c1', uid: 'C1', listId: 'L1', parentUid: 'P' }),
  task({ id: 'x', uid: 'X', listId: 'L2', parentUid: 'P' }),
  task({ id: 'c2', uid: 'C2', listId: 'L1', parentUid: 'P' }),
  task({ id: 'q', uid: 'P', listId: 'L2' }),
]);

describe('a task map by UID and parent', () => {
  it.each([
    ['L1', 'P', 'p1', ['c1', 'c2']],
    ['L2', 'P', 'q', ['x']],
    ['L1', 'C1', 'c1', []],
    ['L3', 'P', undefined, []],
  ])('in %s, UID %s: the task and its children', (listId, uid, found, children) => {
    expect(taskByUid(tasks, listId, uid)?.id).toBe(found);
    expect(childrenOf(tasks, listId, uid).map((t) => t.id)).toEqual(children);
  });

  it('the same children for the same map; a changed map reads its own', () => {
    expect(childrenOf(tasks, 'L1', 'P')).toBe(childrenOf(tasks, 'L1', 'P'));
    const moved = withTask(tasks, task({ id: 'c2', uid: 'C2', listId: 'L1', parentUid: null }));
    expect(childrenOf(moved, 'L1', 'P').map((t) => t.id)).toEqual(['c1']);
    expect(childrenOf(tasks, 'L1', 'P').map((t) => t.id)).toEqual(['c1', 'c2']);
  });
});
