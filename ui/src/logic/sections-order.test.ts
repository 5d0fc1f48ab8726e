import { describe, expect, it } from 'vitest';
import type { Task } from '@/bridge/records';
import { type SectionOptions, type ViewSection, orderView, orderViewAfter, viewSections } from './sections';
import { referenceSections } from './sections-reference';
import type { SortMode } from './sorting';
import { edited, generator, lists, store } from './test-stores';
import { local } from './test-zone';

const now = local(2026, 3, 4, 10);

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

// The options of one ordered view: completed shown or not, some rows collapsed, every list and two
// saved searches, every ninth task kept in place.
function viewOptions(tasks: Task[], sort: SortMode, showCompleted: boolean, collapsed: Record<string, boolean>): Omit<SectionOptions, 'search'> {
  return {
    showCompleted,
    collapsed,
    sort,
    lists,
    savedSearches: [
      { id: 'waiting', name: 'Waiting', query: 'is:later' },
      { id: 'done', name: 'Done', query: 'is:done milk' },
    ],
    keep: new Set(tasks.filter((_, n) => n % 9 === 0).map((t) => t.id)),
    now,
  };
}

// One case per store and view (each one every sort order and search), small enough for a busy machine.
describe.each([1, 2, 3, 4, 5, 6])('sections ordered once and filtered by the search, store %i', (seed) => {
  const tasks = store(seed, 60);
  it.each(views)('equal the sections sorted anew in %s', (view) => {
    const pick = generator(seed * 7 + view.length);
    for (const sort of sorts) {
      const options = viewOptions(tasks, sort, pick(2) === 0, pick(2) === 0 ? { u1: true, u2: true, [`u${pick(60)}`]: true } : {});
      const ordered = orderView(view, tasks, options);
      for (const search of searches) {
        const expected = shape(referenceSections(view, tasks, { ...options, search }));
        expect(shape(viewSections(ordered, search)), `${sort} "${search}"`).toEqual(expected);
      }
    }
  });
});

// Edits replayed on an ordered view: each brought up to date from the view before it where it can
// be, and checked, every search too, against the sections sorted anew.
describe.each([1, 2, 3, 4])('an ordered view brought up to date after edits, store %i', (seed) => {
  it.each(views)('equals the view ordered anew in %s', (view) => {
    const pick = generator(seed * 13 + view.length);
    let patchedCount = 0;
    for (const sort of sorts) {
      let tasks = store(seed, 60);
      const options = viewOptions(tasks, sort, pick(2) === 0, pick(2) === 0 ? { u1: true, [`u${pick(60)}`]: true } : {});
      let ordered = orderView(view, tasks, options);
      for (let step = 0; step < 12; step += 1) {
        // The sections without a search are made before most steps: those are brought up to date too.
        if (pick(4) !== 0) viewSections(ordered, '');
        const count = 1 + pick(3);
        const next = tasks.slice();
        const replaced: [Task, Task][] = [];
        for (let n = 0; n < count; n += 1) {
          const at = pick(next.length);
          const old = next[at];
          next[at] = edited(old, pick, 60);
          const earlier = replaced.find(([, t]) => t === old);
          if (earlier) earlier[1] = next[at];
          else replaced.push([old, next[at]]);
        }
        tasks = next;
        const patched = orderViewAfter(ordered, tasks, replaced);
        if (patched !== null) patchedCount += 1;
        ordered = patched ?? orderView(view, tasks, options);
        for (const search of searches) {
          const expected = shape(referenceSections(view, tasks, { ...options, search }));
          expect(shape(viewSections(ordered, search)), `${sort} step ${step} "${search}"`).toEqual(expected);
        }
      }
    }
    // Most edits keep every task in its place: they are brought up to date rather than ordered anew.
    if (view !== 'upcoming') expect(patchedCount).toBeGreaterThan(10);
  });
});
