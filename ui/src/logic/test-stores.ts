// Test helper: stores of tasks drawn from a seeded generator, and edits of their tasks.
import type { Task, TaskList } from '@/bridge/records';
import { task, utcText } from './test-tasks';

// Stores drawn from a seeded generator with few distinct values, so that ties of every sort order,
// subtask trees (loops too), waiting, snoozed, kept and completed tasks all occur.
export function generator(seed: number): (n: number) => number {
  let state = seed;
  return (n) => {
    state = (state * 1_103_515_245 + 12_345) % 2_147_483_648;
    return state % n;
  };
}

export const lists: TaskList[] = [
  { id: 'L1', name: 'Work', color: null, order: 1, readOnly: false },
  { id: 'L2', name: 'Home', color: null, order: 2, readOnly: false },
];

export function store(seed: number, size: number): Task[] {
  const pick = generator(seed);
  const of = <T,>(values: readonly T[]): T => values[pick(values.length)];
  return Array.from({ length: size }, (_, n) => {
    const status = of(['needs-action', 'needs-action', 'in-process', 'completed', 'cancelled'] as const);
    return task({
      id: `${seed}-${n}`,
      uid: `u${n}`,
      listId: of(['L1', 'L1', 'L2']),
      summary: of(['buy milk', 'Buy milk', 'call the plumber', 'report 2', 'report 10', 'écrire']),
      description: of(['', '', 'see notes', 'milk and bread']),
      status,
      completedAt: status === 'completed' || status === 'cancelled' ? of([null, utcText(2026, 3, 3, 8), utcText(2026, 3, 4, 9)]) : null,
      priority: of([0, 1, 5, 9]),
      due: of([null, null, '2026-03-02', '2026-03-04', utcText(2026, 3, 4, 9), '2026-03-06', utcText(2026, 3, 9, 23, 30)]),
      start: of([null, null, null, '2026-03-04', '2026-03-05', '2026-03-12']),
      categories: of([[], [], ['home'], ['Home', 'work']]),
      parentUid: of([null, null, null, `u${pick(size)}`]),
      created: of([null, '2026-01-01T10:00:00Z', '2026-02-01T10:00:00Z']),
      sortOrder: of([null, null, 1, 2]),
      snoozedUntil: of([null, null, null, utcText(2026, 3, 4, 12), utcText(2026, 3, 1)]),
      rrule: of([null, null, 'FREQ=DAILY']),
    });
  });
}

/** A copy of `t` with one field drawn anew: mostly what an edit elsewhere changes, now and then its tree or status. */
export function edited(t: Task, pick: (n: number) => number, size: number): Task {
  const of = <T,>(values: readonly T[]): T => values[pick(values.length)];
  const field = of(['summary', 'summary', 'priority', 'due', 'start', 'snoozedUntil', 'description', 'categories', 'sortOrder', 'created', 'completedAt', 'status', 'parentUid']);
  const value: Partial<Task> = {
    summary: { summary: of(['buy milk', 'Buy milk', 'call the plumber', 'report 2', 'report 10', 'écrire', `${t.summary}!`]) },
    priority: { priority: of([0, 1, 5, 9]) },
    due: { due: of([null, '2026-03-02', '2026-03-04', utcText(2026, 3, 4, 9), '2026-03-06', '2026-03-07']) },
    start: { start: of([null, '2026-03-04', '2026-03-05', '2026-03-12']) },
    snoozedUntil: { snoozedUntil: of([null, utcText(2026, 3, 4, 12), utcText(2026, 3, 1)]) },
    description: { description: of(['', 'see notes', 'milk and bread']) },
    categories: { categories: of([[], ['home'], ['Home', 'work']]) },
    sortOrder: { sortOrder: of([null, 1, 2, 3]) },
    created: { created: of([null, '2026-01-01T10:00:00Z', '2026-02-01T10:00:00Z']) },
    completedAt: { completedAt: t.completed ? of([null, utcText(2026, 3, 3, 8), utcText(2026, 3, 4, 9)]) : null },
    status: t.completed ? { status: 'needs-action' as const, completed: false, completedAt: null } : { status: 'completed' as const, completed: true, completedAt: utcText(2026, 3, 4, 9) },
    parentUid: { parentUid: of([null, `u${pick(size)}`]) },
  }[field]!;
  return { ...t, ...value };
}

