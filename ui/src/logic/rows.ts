// Rows of a section: flat, or nested into subtask trees (children found through maps keyed by
// list id and uid, so a collection of any size costs one pass).
//
// Trap: a `parentUid` chain may loop (written by another client); its tasks are reached from no
// root, so the walk gives the first of them a place as an extra root and never emits a task twice.
import type { Task } from '@/bridge/records';
import { type TaskComparison, sortTasks } from './sorting';

export interface SectionRow {
  task: Task;
  /** 0 at the top level, +1 per subtask level. */
  depth: number;
  /** Tasks of the same list whose parent is this task, completed ones included, shown or not. */
  childCount: number;
  childDone: number;
  /** A child of this task is among the rows this section nests. */
  hasVisibleChildren: boolean;
}

function key(listId: string, uid: string): string {
  return `${listId}\u0000${uid}`;
}

function childrenIndex(tasks: readonly Task[]): Map<string, Task[]> {
  const index = new Map<string, Task[]>();
  for (const task of tasks) {
    if (!task.parentUid) continue;
    const k = key(task.listId, task.parentUid);
    const list = index.get(k);
    if (list) list.push(task);
    else index.set(k, [task]);
  }
  return index;
}

interface ChildCounts {
  childCount: number;
  childDone: number;
}

const NO_CHILDREN: ChildCounts = { childCount: 0, childDone: 0 };

/** Per parent uid, per list id: the counts of its children. Found without building key texts. */
type AllIndex = Map<string, Map<string, ChildCounts>>;

// The index of the whole collection is asked for by every section built from it: made once per
// array (a collection's array is never changed once handed in).
const allIndexes = new WeakMap<readonly Task[], AllIndex>();

function allChildrenIndex(all: readonly Task[]): AllIndex {
  let index = allIndexes.get(all);
  if (!index) {
    index = new Map();
    for (const task of all) {
      if (!task.parentUid) continue;
      let lists = index.get(task.parentUid);
      if (!lists) index.set(task.parentUid, (lists = new Map()));
      let counts = lists.get(task.listId);
      if (!counts) lists.set(task.listId, (counts = { childCount: 0, childDone: 0 }));
      counts.childCount += 1;
      if (task.completed) counts.childDone += 1;
    }
    allIndexes.set(all, index);
  }
  return index;
}

/**
 * Lets `after` use the index made for `before` (if any): for a collection that replaced some tasks
 * of `before` by versions under the same parent, list and uid, equally completed.
 */
export function shareChildIndex(before: readonly Task[], after: readonly Task[]): void {
  const index = allIndexes.get(before);
  if (index && !allIndexes.has(after)) allIndexes.set(after, index);
}

function counts(all: AllIndex, task: Task): ChildCounts {
  return all.get(task.uid)?.get(task.listId) ?? NO_CHILDREN;
}

// A top-level row is the same object while its task and counts are: fewer objects made when a
// collection of thousands is drawn again, and rows that compare equal by identity.
const flatRowOf = new WeakMap<Task, SectionRow>();

/** Every task at depth 0, in the given order, with its child counts over all tasks. */
export function flatRows(rows: readonly Task[], all: readonly Task[]): SectionRow[] {
  const index = allChildrenIndex(all);
  return rows.map((task) => {
    const { childCount, childDone } = counts(index, task);
    const kept = flatRowOf.get(task);
    if (kept && kept.childCount === childCount && kept.childDone === childDone) return kept;
    const row: SectionRow = { task, depth: 0, childCount, childDone, hasVisibleChildren: false };
    flatRowOf.set(task, row);
    return row;
  });
}

/**
 * The tasks nested under their parents: roots by `compare`, each followed (unless collapsed) by its
 * children in the set, open ones first, depth first. A task whose parent is not in the set is a root.
 */
export function nestRows(
  rows: readonly Task[],
  all: readonly Task[],
  collapsed: Readonly<Record<string, boolean>>,
  compare: TaskComparison,
): SectionRow[] {
  const allChildren = allChildrenIndex(all);
  const shown = childrenIndex(rows);
  const inSet = new Set(rows.map((t) => key(t.listId, t.uid)));
  const childrenOf = (task: Task) =>
    (shown.get(key(task.listId, task.uid)) ?? []).filter((c) => c.id !== task.id);

  const roots = rows.filter((t) => !t.parentUid || !inSet.has(key(t.listId, t.parentUid)));

  // Tasks no root reaches lie on (or hang from) a parent loop: the first of each such group by the
  // comparison becomes an extra root.
  const reached = new Set<string>();
  const reach = (start: Task) => {
    const stack = [start];
    while (stack.length > 0) {
      const task = stack.pop()!;
      if (reached.has(task.id)) continue;
      reached.add(task.id);
      stack.push(...childrenOf(task));
    }
  };
  roots.forEach(reach);
  for (const task of sortTasks(rows.filter((t) => !reached.has(t.id)), compare)) {
    if (!reached.has(task.id)) {
      roots.push(task);
      reach(task);
    }
  }

  const byOpenThenCompare: TaskComparison = (a, b) => Number(a.completed) - Number(b.completed) || compare(a, b);
  const out: SectionRow[] = [];
  const emitted = new Set<string>();
  const emit = (task: Task, depth: number) => {
    if (emitted.has(task.id)) return;
    emitted.add(task.id);
    const children = childrenOf(task).filter((c) => !emitted.has(c.id));
    out.push({ task, depth, ...counts(allChildren, task), hasVisibleChildren: children.length > 0 });
    if (collapsed[task.uid]) return;
    for (const child of children.sort(byOpenThenCompare)) emit(child, depth + 1);
  };
  for (const root of sortTasks(roots, compare)) emit(root, 0);
  return out;
}
