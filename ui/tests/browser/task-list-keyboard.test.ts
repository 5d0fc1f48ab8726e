// The task list's keyboard: selection, task shortcuts, the read-only rule, moves, and the rules for
// presses in fields.
import { describe, expect, it } from 'vitest';
import { makeTask, SHARED, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();

function abc() {
  return ['A', 'B', 'C'].map((summary, i) => makeTask({ summary, uid: summary, listId: WORK, sortOrder: (i + 1) * 1024 }));
}

describe('selection and deletion', () => {
  it('End, Delete with its toast and the selection below, then Ctrl+Z restores', async () => {
    const tasks = abc();
    const list = await openList(suite, { tasks, view: `list:${WORK}` });
    const { page, backend } = list;
    await page.keyboard.press('End');
    expect(await list.selected()).toEqual(['C']);
    await page.keyboard.press('Delete');
    await list.toast('Deleted “C”').getByRole('button', { name: 'Undo' }).waitFor();
    expect(backend.callsOf('delete_tasks').map((c) => c.args)).toEqual([{ ids: [tasks[2]!.id] }]);
    await expect.poll(() => list.titles()).toEqual(['A', 'B']);
    expect(await list.selected()).toEqual(['B']);
    await page.keyboard.press('Control+z');
    await list.toast('Restored “C”').waitFor();
    expect(backend.callsOf('undo_delete').map((c) => c.args)).toEqual([{ token: 1 }]);
    await expect.poll(() => list.titles()).toEqual(['A', 'B', 'C']);
  });

  it('the deletion\'s Undo toast shows before the answer, and for 6 s from its first frame', async () => {
    const tasks = abc();
    const list = await openList(suite, { tasks, view: `list:${WORK}`, paused: true });
    const { page, backend } = list;
    const hold = backend.holdNext('delete_tasks');
    await page.keyboard.press('End');
    await page.keyboard.press('Delete');
    await hold.arrived;
    const toast = list.toast('Deleted “C”');
    await page.clock.runFor(50);
    await toast.getByRole('button', { name: 'Undo' }).waitFor();
    hold.release();
    await expect.poll(() => list.titles()).toEqual(['A', 'B']);
    // Sonner marks a toast that leaves as removed, then takes it out after its fade.
    await page.clock.runFor(5_800);
    expect(await toast.getAttribute('data-removed')).toBe('false');
    await page.clock.runFor(600);
    await expect.poll(() => toast.getAttribute('data-removed')).toBe('true');
  });

  it('moves with the arrows, J and K, clamped; Home; Escape clears', async () => {
    const list = await openList(suite, { tasks: abc(), view: `list:${WORK}` });
    const { page } = list;
    const steps: [string, string[]][] = [
      ['ArrowDown', ['A']], ['j', ['B']], ['ArrowDown', ['C']], ['j', ['C']],
      ['k', ['B']], ['ArrowUp', ['A']], ['ArrowUp', ['A']], ['End', ['C']], ['Home', ['A']], ['Escape', []],
    ];
    for (const [key, selected] of steps) {
      await page.keyboard.press(key);
      expect(await list.selected(), key).toEqual(selected);
    }
  });

  it('deleting the last row selects the row above; deleting an expanded parent selects nothing', async () => {
    const parent = makeTask({ summary: 'P', uid: 'P', listId: WORK, sortOrder: 1024 });
    const child = makeTask({ summary: 'P1', uid: 'P1', listId: WORK, parentUid: 'P', sortOrder: 1024 });
    const last = makeTask({ summary: 'Q', uid: 'Q', listId: WORK, sortOrder: 2048 });
    const list = await openList(suite, { tasks: [parent, child, last], view: `list:${WORK}` });
    const { page } = list;
    await list.row('Q').click();
    await page.keyboard.press('Delete');
    await expect.poll(() => list.titles()).toEqual(['P', 'P1']);
    expect(await list.selected()).toEqual(['P1']);
    await list.row('P').click();
    await page.keyboard.press('Delete');
    await expect.poll(() => list.titles()).toEqual([]);
    expect(await list.selected()).toEqual([]);
  });
});

describe('task shortcuts', () => {
  it('Z snoozes until tomorrow 09:00, clears the selection and says so', async () => {
    const tasks = abc();
    const list = await openList(suite, { tasks, view: `list:${WORK}` });
    await list.row('B').click();
    await list.page.keyboard.press('z');
    await list.toast('Snoozed until tomorrow 09:00').waitFor();
    expect(list.backend.callsOf('update_task').map((c) => c.args)).toEqual([{ id: tasks[1]!.id, patch: { snoozedUntil: '2025-03-06T08:00:00Z' } }]);
    expect(await list.selected()).toEqual([]);
  });

  it.each([
    ['1', { priority: 1 }, 'Priority High', { priority: 0 }],
    ['2', { priority: 5 }, 'Priority Medium', { priority: 0 }],
    ['3', { priority: 9 }, 'Priority Low', { priority: 0 }],
    ['0', { priority: 0 }, 'Priority None', { priority: 0 }],
    ['t', { due: '2025-03-05' }, 'Due today', { due: null }],
    ['m', { due: '2025-03-06' }, 'Due tomorrow', { due: null }],
    ['i', { status: 'in-process' }, 'In progress', { status: 'needs-action' }],
    ['Space', { status: 'completed' }, 'Marked as done', { status: 'needs-action' }],
    ['Control+Enter', { status: 'completed' }, 'Marked as done', { status: 'needs-action' }],
  ])('%s sends %o and says so, with Undo', async (key, patch, title, undo) => {
    const tasks = abc();
    const list = await openList(suite, { tasks, view: `list:${WORK}` });
    await list.row('A').click();
    await list.page.keyboard.press(key);
    await expect.poll(() => list.backend.callsOf('update_task').map((c) => c.args)).toEqual([{ id: tasks[0]!.id, patch }]);
    const toast = list.toast(title);
    await toast.waitFor();
    expect(await toast.textContent()).toContain('A');
    await toast.getByRole('button', { name: 'Undo' }).click();
    await expect.poll(() => list.backend.callsOf('update_task').map((c) => c.args)).toEqual([{ id: tasks[0]!.id, patch }, { id: tasks[0]!.id, patch: undo }]);
  });

  it('the search field keeps its place as the detail pane opens and closes; the list box shows it holds the keyboard', async () => {
    const list = await openList(suite, { tasks: abc(), view: `list:${WORK}` });
    const { page, backend } = list;
    const search = page.getByRole('searchbox', { name: 'Search or filter' });
    const place = () => search.evaluate((el) => JSON.stringify(el.getBoundingClientRect()));
    const listbox = page.locator('[data-slot="task-listbox"]');
    const ring = () => listbox.evaluate((el) => getComputedStyle(el).boxShadow);
    const before = await place();
    // The window starts with the keyboard in the list box.
    expect(await listbox.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await ring()).not.toBe('none');
    await list.row('A').click();
    await page.locator('[data-slot="task-detail"]').waitFor();
    expect(await place()).toBe(before);
    expect(await listbox.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await ring()).not.toBe('none');
    await page.keyboard.press('Escape');
    await page.locator('[data-slot="task-detail"]').waitFor({ state: 'detached' });
    expect(await place()).toBe(before);
    // A click where the field was lands in it: what is typed next is a search, not a shortcut.
    const box = JSON.parse(before) as DOMRect;
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.keyboard.type('list:Work !1');
    expect(await search.inputValue()).toBe('list:Work !1');
    expect(backend.callsOf('update_task')).toEqual([]);
    expect(await ring()).toBe('none');
  });

  it('in a read-only list the keys of changes send nothing and say why, as their menu items are greyed out; History still opens', async () => {
    const tasks = ['S1', 'S2'].map((summary, i) => makeTask({ summary, uid: summary, listId: SHARED, sortOrder: (i + 1) * 1024 }));
    const list = await openList(suite, { tasks, view: `list:${SHARED}` });
    const { page, backend } = list;
    await list.row('S2').click();
    await page.keyboard.press('Space');
    await list.toast('“Shared” is read-only').waitFor();
    for (const key of ['Space', 'i', '1', 't', 'z', 'Alt+ArrowUp', 'Delete', 'Shift+Z']) await page.keyboard.press(key);
    await page.keyboard.press('h');
    await page.getByRole('dialog', { name: 'History' }).waitFor();
    expect(await list.row('S2').getAttribute('aria-checked')).toBe('false');
    expect(backend.callsOf('update_task')).toEqual([]);
    expect(backend.callsOf('update_tasks')).toEqual([]);
    expect(backend.callsOf('delete_tasks')).toEqual([]);
    expect(await list.titles()).toEqual(['S1', 'S2']);
  });
});

describe('moves', () => {
  it('Alt with the arrows: nothing at the edges; a reorder switches to manual order; in and out', async () => {
    const tasks = abc();
    const [a, , c] = tasks;
    const list = await openList(suite, { tasks, view: `list:${WORK}` });
    const { page, backend } = list;
    const sent = () => backend.callsOf('update_tasks').map((x) => x.args);
    await list.row('A').click();
    await page.keyboard.press('Alt+ArrowUp');
    await page.keyboard.press('Alt+ArrowLeft');
    await page.keyboard.press('Alt+ArrowDown');
    await list.toast('Sorted manually').filter({ hasText: 'Change the order any time with the sort button.' }).waitFor();
    expect(sent()).toEqual([{ updates: [{ id: a!.id, patch: { sortOrder: 2560 } }] }]);
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('quorvel-sorts')))!)).toEqual({ [`list:${WORK}`]: 'manual' });
    await expect.poll(() => list.titles()).toEqual(['B', 'A', 'C']);
    await list.row('C').click();
    await page.keyboard.press('Alt+ArrowRight');
    await expect.poll(() => sent().length).toBe(2);
    expect(sent()[1]).toEqual({ updates: [{ id: c!.id, patch: { parentUid: 'A' } }] });
    await list.row('C').waitFor();
    await page.keyboard.press('Alt+ArrowLeft');
    await expect.poll(() => sent().length).toBe(3);
    expect(sent()[2]).toEqual({ updates: [{ id: c!.id, patch: { parentUid: null, sortOrder: 3584 } }] });
  });
});

describe('presses in the search field', () => {
  it('/ focuses the field; N types the letter; Escape leaves; Arrow Down leaves and selects; Ctrl+1 still switches to Today', async () => {
    const list = await openList(suite, { tasks: abc(), view: `list:${WORK}` });
    const { page } = list;
    const field = page.getByRole('searchbox', { name: 'Search or filter' });
    await page.keyboard.press('/');
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Search or filter');
    expect(await field.inputValue()).toBe('');
    await page.keyboard.press('n');
    expect(await field.inputValue()).toBe('n');
    await page.keyboard.press('Escape');
    expect(await field.inputValue()).toBe('');
    // The list box holds the focus; it reads as a list box again once the cleared search is applied
    // (a search that matched nothing left it an empty group for a moment).
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('role'))).toBe('listbox');
    await field.click();
    await page.keyboard.press('ArrowDown');
    expect(await list.selected()).toEqual(['A']);
    await field.click();
    await page.keyboard.press('Control+1');
    await page.getByRole('heading', { name: 'Today' }).waitFor();
  });
});
