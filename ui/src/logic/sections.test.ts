import { describe, expect, it } from 'vitest';
import type { Task, TaskList } from '@/bridge/records';
import { type SectionOptions, buildSections } from './sections';
import { task, utcText } from './test-tasks';
import { local } from './test-zone';

const now = local(2026, 3, 4, 10); // Wednesday 10:00
const lists: TaskList[] = [{ id: 'L1', name: 'Work', color: null, order: 1, readOnly: false }];
const base: SectionOptions = {
  search: '',
  showCompleted: false,
  collapsed: {},
  sort: 'smart',
  lists,
  savedSearches: [{ id: 's1', name: 'Waiting', query: 'is:later' }],
  keep: new Set(),
  now,
};

/** Each section as its id, title and the row ids (with depth when nested). */
function shape(view: string, tasks: Task[], options: Partial<SectionOptions> = {}) {
  return buildSections(view, tasks, { ...base, ...options }).map((s) => [
    s.id,
    s.title,
    s.rows.map((r) => (r.depth > 0 ? `${'>'.repeat(r.depth)}${r.task.id}` : r.task.id)),
  ]);
}

const dueNine = task({ id: 'nine', due: utcText(2026, 3, 4, 9) });
const dueYesterday = task({ id: 'yesterday', due: '2026-03-03' });
const startsToday = task({ id: 'startsToday', start: '2026-03-04' });
const startsTomorrow = task({ id: 'startsTomorrow', start: '2026-03-05' });
const snoozed = task({ id: 'snoozed', due: '2026-03-04', snoozedUntil: utcText(2026, 3, 4, 12) });
const doneOld = task({ id: 'doneOld', due: '2026-03-04', status: 'completed', completedAt: utcText(2026, 3, 4, 8) });
const doneNew = task({ id: 'doneNew', due: '2026-03-04', status: 'completed', completedAt: utcText(2026, 3, 4, 9) });

describe('buildSections', () => {
  it.each<[string, string, Task[], Partial<SectionOptions>, unknown[]]>([
    ['a time earlier today is today, a day before is overdue', 'today', [dueNine, dueYesterday], {}, [
      ['overdue', 'Overdue', ['yesterday']], ['today', 'Today', ['nine']],
    ]],
    ['without overdue tasks the section has no title', 'today', [dueNine, startsToday, startsTomorrow], {}, [
      ['today', null, ['nine', 'startsToday']],
    ]],
    ['snoozed tasks are left out of Today', 'today', [snoozed], {}, [['today', null, []]]],
    ['a task completed a moment ago keeps its place', 'today', [dueNine, doneOld], { keep: new Set(['doneOld']) }, [
      ['today', null, ['doneOld', 'nine']],
    ]],
    ['completed tasks hidden', 'today', [dueNine, doneOld], {}, [['today', null, ['nine']]]],
    ['completed tasks shown, most recent first, keep ignored', 'today', [doneOld, dueNine, doneNew], { showCompleted: true, keep: new Set(['doneOld']) }, [
      ['today', null, ['nine']], ['done', 'Completed', ['doneNew', 'doneOld']],
    ]],
    ['a search asking for done tasks shows them', 'today', [doneOld, dueNine], { search: 'is:done' }, [
      ['today', null, []], ['done', 'Completed', ['doneOld']],
    ]],
    ['a negated done term does not', 'today', [doneOld, dueNine], { search: '-is:done' }, [['today', null, ['nine']]]],
    ['upcoming with nothing dated', 'upcoming', [task({ id: 'plain' })], {}, [['empty', null, []]]],
    ['upcoming puts a later start under its day', 'upcoming', [startsTomorrow, snoozed, dueYesterday], {}, [
      ['overdue', 'Overdue', ['yesterday']],
      [local(2026, 3, 5).toISOString(), 'Tomorrow', ['startsTomorrow']],
    ]],
    ['upcoming with one task three days ahead', 'upcoming', [task({ id: 'sat', due: '2026-03-07' })], {}, [
      [local(2026, 3, 7).toISOString(), 'Saturday', ['sat']],
    ]],
    ['upcoming days ascending, timed and whole days of one day together', 'upcoming', [
      task({ id: 'far', due: '2027-01-08' }),
      task({ id: 'timed', due: utcText(2026, 3, 29, 0, 30) }),
      task({ id: 'whole', due: '2026-03-29', priority: 9 }),
      task({ id: 'oct', due: utcText(2026, 10, 25, 23, 30) }),
      task({ id: 'octDay', due: '2026-10-25' }),
      dueNine,
    ], {}, [
      [local(2026, 3, 4).toISOString(), 'Today', ['nine']],
      [local(2026, 3, 29).toISOString(), 'Sunday, 29 March', ['whole', 'timed']],
      [local(2026, 10, 25).toISOString(), 'Sunday, 25 October', ['octDay', 'oct']],
      [local(2027, 1, 8).toISOString(), 'Friday, 8 January 2027', ['far']],
    ]],
    ['upcoming leaves snoozed tasks out', 'upcoming', [snoozed], {}, [['empty', null, []]]],
    ['a list view sets waiting and snoozed tasks apart', 'list:L1', [startsTomorrow, snoozed, dueNine, task({ id: 'laterStill', start: '2026-03-10' })], {}, [
      ['open', null, ['nine']],
      ['later', 'Starts later', ['startsTomorrow', 'laterStill']],
      ['snoozed', 'Snoozed', ['snoozed']],
    ]],
    ['a search in a list view keeps waiting tasks in the open section', 'list:L1', [startsTomorrow, dueNine], { search: '-zzz' }, [
      ['open', null, ['nine', 'startsTomorrow']],
    ]],
    ['All shows waiting and snoozed tasks apart', 'all', [startsTomorrow, snoozed, dueNine, doneOld], { showCompleted: true }, [
      ['open', null, ['nine']],
      ['later', 'Starts later', ['startsTomorrow']],
      ['snoozed', 'Snoozed', ['snoozed']],
      ['done', 'Completed', ['doneOld']],
    ]],
    ['a saved search for later tasks has no waiting section', 'search:s1', [startsTomorrow], {}, [
      ['open', null, ['startsTomorrow']],
    ]],
    ['snoozed rows by their end, ties by the sort', 'all', [
      task({ id: 's2', snoozedUntil: utcText(2026, 3, 5, 9), priority: 9 }),
      task({ id: 's3', snoozedUntil: utcText(2026, 3, 5, 9), priority: 1 }),
      task({ id: 's1', snoozedUntil: utcText(2026, 3, 4, 11) }),
    ], {}, [['open', null, []], ['snoozed', 'Snoozed', ['s1', 's3', 's2']]]],
  ])('%s', (_, view, tasks, options, expected) => {
    expect(shape(view, tasks, options)).toEqual(expected);
  });
});

describe('subtask trees of a list view', () => {
  const parent = task({ id: 'P', summary: 'b parent' });
  const child = task({ id: 'C', summary: 'child', parentUid: 'P' });
  const grandchild = task({ id: 'G', summary: 'grandchild', parentUid: 'C' });
  const doneChild = task({ id: 'D', summary: 'a done child', parentUid: 'P', status: 'completed', completedAt: utcText(2026, 3, 3) });
  const other = task({ id: 'O', summary: 'a other' });
  const all = [parent, child, grandchild, doneChild, other];

  it.each<[string, Task[], Partial<SectionOptions>, unknown[]]>([
    ['children under their parent, depth first', all, {}, [['open', null, ['O', 'P', '>C', '>>G']]]],
    ['completed children of open parents join the tree, open ones first', all, { showCompleted: true }, [
      ['open', null, ['O', 'P', '>C', '>>G', '>D']],
    ]],
    ['collapsing hides every descendant', all, { collapsed: { P: true }, showCompleted: true }, [
      ['open', null, ['O', 'P']], ['done', 'Completed', ['D']],
    ]],
    ['a subtask of a hidden completed parent is a root', [
      task({ id: 'DP', status: 'completed', completedAt: utcText(2026, 3, 3) }), task({ id: 'orphan', parentUid: 'DP' }),
    ], {}, [['open', null, ['orphan']]]],
    ['a child in another list is not a child', [parent, task({ id: 'X', listId: 'L1x', parentUid: 'P' })], {}, [['open', null, ['P']]]],
    ['each task of a parent loop shows once', [
      task({ id: 'A', uid: 'a', parentUid: 'c' }), task({ id: 'B', uid: 'b', parentUid: 'a' }), task({ id: 'C3', uid: 'c', parentUid: 'b' }), other,
    ], {}, [['open', null, ['A', '>B', '>>C3', 'O']]]],
    ['a task that is its own parent shows once', [task({ id: 'self', uid: 'self', parentUid: 'self' })], {}, [['open', null, ['self']]]],
  ])('%s', (_, tasks, options, expected) => {
    expect(shape('list:L1', tasks, { sort: 'title', ...options })).toEqual(expected);
  });

  it('counts every child, shown or not, and keeps the counts when collapsed', () => {
    const rows = buildSections('list:L1', all, { ...base, collapsed: { P: true } })[0].rows;
    const p = rows.find((r) => r.task.id === 'P')!;
    expect([p.childCount, p.childDone, p.hasVisibleChildren]).toEqual([2, 1, true]);
    const flat = buildSections('all', all, base)[0].rows.find((r) => r.task.id === 'P')!;
    expect([flat.childCount, flat.childDone, flat.hasVisibleChildren, flat.depth]).toEqual([2, 1, false, 0]);
  });
});
