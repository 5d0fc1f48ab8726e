import { describe, expect, it } from 'vitest';
import type { Task, TaskList } from '@/bridge/records';
import { type SectionOptions, type ViewSection, orderView, viewSections } from './sections';
import { referenceSections } from './sections-reference';
import type { SortMode } from './sorting';
import { task, utcText } from './test-tasks';
import { local } from './test-zone';

// Stores drawn from a seeded generator with few distinct values, so that ties of every sort order,
// subtask trees (loops too), waiting, snoozed, kept and completed tasks all occur.
function generator(seed: number): (n: number) => number {
  let state = seed;
  return (n) => {
    state = (state * 1_103_515_245 + 12_345) % 2_147_483_648;
    return state % n;
  };
}

const now = local(2026, 3, 4, 10);
const lists: TaskList[] = [
  { id: 'L1', name: 'Work', color: null, order: 1, readOnly: false },
  { id: 'L2', name: 'Home', color: null, order: 2, readOnly: false },
];

function store(seed: number, size: number): Task[] {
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

function shape(sections: ViewSection[]) {
  return sections.map((s) => ({
    id: s.id,
    title: s.title,
    tone: s.tone,
    rows: s.rows.map((r) => [r.task.id, r.depth, r.childCount, r.childDone, r.hasVisibleChildren]),
  }));
}

const views = ['today', 'upcoming', 'important', 'all', 'plan', 'list:L1', 'list:L2', 'tag:home', 'search:waiting', 'search:done'];
const searches = ['', ' ', 'milk', 'MILK', 'report', '#home', '-#home', '!1', 'is:done', 'is:later', 'is:open', 'due:today', 'list:work', '-milk', 'zzz', '""'];
const sorts: SortMode[] = ['smart', 'manual', 'priority', 'title', 'created'];

// One case per store and view (each one every sort order and search), small enough for a busy machine.
describe.each([1, 2, 3, 4, 5, 6])('sections ordered once and filtered by the search, store %i', (seed) => {
  const tasks = store(seed, 60);
  it.each(views)('equal the sections sorted anew in %s', (view) => {
    const pick = generator(seed * 7 + view.length);
    for (const sort of sorts) {
      const options: Omit<SectionOptions, 'search'> = {
        showCompleted: pick(2) === 0,
        collapsed: pick(2) === 0 ? { u1: true, u2: true, [`u${pick(60)}`]: true } : {},
        sort,
        lists,
        savedSearches: [
          { id: 'waiting', name: 'Waiting', query: 'is:later' },
          { id: 'done', name: 'Done', query: 'is:done milk' },
        ],
        keep: new Set(tasks.filter((_, n) => n % 9 === 0).map((t) => t.id)),
        now,
      };
      const ordered = orderView(view, tasks, options);
      for (const search of searches) {
        const expected = shape(referenceSections(view, tasks, { ...options, search }));
        expect(shape(viewSections(ordered, search)), `${sort} "${search}"`).toEqual(expected);
      }
    }
  });
});
