// Dragging rows: reordering and nesting in a list view, refused drops, and drops on the sidebar.
import { describe, expect, it } from 'vitest';
import { makeTask, WORK, INBOX } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList, type ListPage } from './list-page';

const suite = useBrowserSuite();

/** Drags the row onto the other row at a share of its height (0.1 before, 0.5 inside, 0.9 after). */
async function dragRow(list: ListPage, from: string, to: string, share: number) {
  const target = list.row(to);
  const box = (await target.boundingBox())!;
  await list.row(from).dragTo(target, { targetPosition: { x: 60, y: box.height * share } });
}

describe('dragging rows', () => {
  it('between two others in a smart-sorted list: manual order, the level renumbered in screen order', async () => {
    const tasks = [
      makeTask({ summary: 'Alpha', uid: 'A', listId: WORK, due: '2025-03-06', sortOrder: 3072 }),
      makeTask({ summary: 'Bravo', uid: 'B', listId: WORK, due: '2025-03-07', sortOrder: 2048 }),
      makeTask({ summary: 'Charlie', uid: 'C', listId: WORK, due: '2025-03-08', sortOrder: 1024 }),
    ];
    const list = await openList(suite, { tasks, view: `list:${WORK}` });
    expect(await list.titles()).toEqual(['Alpha', 'Bravo', 'Charlie']);
    await dragRow(list, 'Charlie', 'Bravo', 0.1);
    await expect.poll(() => list.backend.callsOf('update_tasks').map((c) => c.args)).toEqual([
      {
        updates: [
          { id: tasks[0]!.id, patch: { sortOrder: 1024 } },
          { id: tasks[2]!.id, patch: { sortOrder: 2048 } },
          { id: tasks[1]!.id, patch: { sortOrder: 3072 } },
        ],
      },
    ]);
    await list.toast('Sorted manually').waitFor();
    expect(await list.titles()).toEqual(['Alpha', 'Charlie', 'Bravo']);
    expect(await list.page.evaluate(() => JSON.parse(localStorage.getItem('quorvel-sorts')!))).toMatchObject({ [`list:${WORK}`]: 'manual' });
  });

  it('the middle of a row nests as its last subtask and expands it; the lower part of an expanded parent gives the first', async () => {
    const parent = makeTask({ summary: 'Parent', uid: 'P', listId: WORK, sortOrder: 1024 });
    const child = makeTask({ summary: 'Child', uid: 'PC', listId: WORK, parentUid: 'P', sortOrder: 1024 });
    const loose = makeTask({ summary: 'Loose', uid: 'L', listId: WORK, sortOrder: 2048 });
    const other = makeTask({ summary: 'Other', uid: 'O', listId: WORK, sortOrder: 3072 });
    const list = await openList(suite, {
      tasks: [parent, child, loose, other],
      view: `list:${WORK}`,
      storage: { 'quorvel-collapsed': JSON.stringify({ P: true }), 'quorvel-sorts': JSON.stringify({ [`list:${WORK}`]: 'manual' }) },
    });
    expect(await list.titles()).toEqual(['Parent', 'Loose', 'Other']);
    await dragRow(list, 'Loose', 'Parent', 0.5);
    await expect.poll(() => list.backend.callsOf('update_tasks').map((c) => c.args)).toEqual([
      { updates: [{ id: loose.id, patch: { parentUid: 'P' } }] },
    ]);
    await expect.poll(() => list.titles()).toEqual(['Parent', 'Child', 'Loose', 'Other']);
    await dragRow(list, 'Other', 'Parent', 0.9);
    await expect.poll(() => list.backend.callsOf('update_tasks').length).toBe(2);
    expect(list.backend.callsOf('update_tasks')[1]!.args).toEqual({ updates: [{ id: other.id, patch: { parentUid: 'P', sortOrder: 0 } }] });
  });

  it('a parent onto its grandchild, or onto a row of another list, sends nothing', async () => {
    const top = makeTask({ summary: 'Top', uid: 'T', listId: WORK, sortOrder: 1024 });
    const mid = makeTask({ summary: 'Mid', uid: 'M', listId: WORK, parentUid: 'T', sortOrder: 1024 });
    const low = makeTask({ summary: 'Low', uid: 'W', listId: WORK, parentUid: 'M', sortOrder: 1024 });
    const elsewhere = makeTask({ summary: 'Elsewhere', listId: INBOX });
    const list = await openList(suite, { tasks: [top, mid, low, elsewhere], view: `list:${WORK}` });
    await dragRow(list, 'Top', 'Low', 0.5);
    await dragRow(list, 'Top', 'Low', 0.1);
    // Another list's rows are not in this view; in All tasks no row takes drops at all.
    await list.page.getByRole('button', { name: 'All tasks' }).click();
    await dragRow(list, 'Top', 'Elsewhere', 0.5);
    await list.page.waitForTimeout(100);
    expect(list.backend.callsOf('update_tasks')).toEqual([]);
    expect(list.backend.callsOf('update_task')).toEqual([]);
  });

  it('the empty part below the rows means after the last top-level row', async () => {
    const a = makeTask({ summary: 'One', uid: 'O1', listId: WORK, sortOrder: 1024 });
    const b = makeTask({ summary: 'Two', uid: 'O2', listId: WORK, sortOrder: 2048 });
    const list = await openList(suite, { tasks: [a, b], view: `list:${WORK}`, storage: { 'quorvel-sorts': JSON.stringify({ [`list:${WORK}`]: 'manual' }) } });
    const box = (await list.page.locator('[data-slot="task-listbox"]').boundingBox())!;
    await list.row('One').dragTo(list.page.locator('[data-slot="task-listbox"]'), { targetPosition: { x: 100, y: box.height - 20 } });
    await expect.poll(() => list.backend.callsOf('update_tasks').map((c) => c.args)).toEqual([{ updates: [{ id: a.id, patch: { sortOrder: 3072 } }] }]);
  });
});

describe('dropping on the sidebar', () => {
  it('Today keeps the time of day, a whole day stays whole; Important, a tag and a list', async () => {
    const timed = makeTask({ summary: 'Timed', listId: WORK, due: '2025-03-03T13:30:00Z', categories: ['home'] });
    const whole = makeTask({ summary: 'Whole', listId: WORK, due: '2025-03-01' });
    const list = await openList(suite, { tasks: [timed, whole], view: 'all' });
    const { page, backend } = list;
    const entry = (name: string) => page.locator('[data-slot="sidebar-entry"]', { hasText: new RegExp(`^${name}`) });
    await list.row('Timed').dragTo(entry('Today'));
    await list.row('Whole').dragTo(entry('Today'));
    await list.row('Whole').dragTo(entry('Important'));
    await list.row('Whole').dragTo(entry('home'));
    await list.row('Timed').dragTo(entry('home'));
    await list.row('Timed').dragTo(entry('Inbox'));
    await list.row('Whole').dragTo(entry('Work'));
    await expect.poll(() => backend.callsOf('update_task').map((c) => c.args)).toEqual([
      { id: timed.id, patch: { due: '2025-03-05T13:30:00Z' } },
      { id: whole.id, patch: { due: '2025-03-05' } },
      { id: whole.id, patch: { priority: 1 } },
      { id: whole.id, patch: { categories: ['home'] } },
    ]);
    await expect.poll(() => backend.callsOf('move_task').map((c) => c.args)).toEqual([{ id: timed.id, listId: INBOX }]);
  });
});
