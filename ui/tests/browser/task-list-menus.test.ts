// The row menu (its release rule, the read-only rule, its items), the header's menus and toggles,
// the delete-list confirmation, the empty states and the narrow layout.
import { describe, expect, it } from 'vitest';
import type { Locator } from 'playwright-core';
import { makeTask, SHARED, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();

async function centre(locator: Locator) {
  const box = (await locator.boundingBox())!;
  return { x: box.x + Math.min(40, box.width / 2), y: box.y + box.height / 2 };
}

describe('row menu', () => {
  it('ignores the release of the opening press within 350 ms, takes it later', async () => {
    const task = makeTask({ summary: 'Pay rent', uid: 'R', listId: WORK, description: '', priority: 5, due: '2025-03-07', categories: ['home'], reminders: [{ offset: -600, related: 'due' }], status: 'in-process', sortOrder: 7 });
    const list = await openList(suite, { tasks: [task], view: `list:${WORK}`, paused: true });
    const { page, backend } = list;
    const duplicate = page.getByRole('menuitem', { name: 'Duplicate' });
    const rightPress = async () => {
      const at = await centre(list.row('Pay rent'));
      await page.mouse.move(at.x, at.y);
      await page.mouse.down({ button: 'right' });
      await duplicate.waitFor();
      const item = await centre(duplicate);
      await page.mouse.move(item.x, item.y);
    };
    await rightPress();
    await page.clock.runFor(300);
    await page.mouse.up({ button: 'right' });
    expect(await duplicate.isVisible()).toBe(true);
    expect(backend.callsOf('create_task')).toEqual([]);
    await page.keyboard.press('Escape');
    await duplicate.waitFor({ state: 'detached' });

    await rightPress();
    await page.clock.runFor(400);
    await page.mouse.up({ button: 'right' });
    await expect.poll(() => backend.callsOf('create_task').map((c) => c.args)).toEqual([
      {
        listId: WORK,
        task: { summary: 'Pay rent', description: null, priority: 5, due: '2025-03-07', start: null, categories: ['home'], parentUid: null, rrule: null, reminders: [{ offset: -600, related: 'due' }] },
      },
    ]);
  });

  it('for a read-only list only Edit and History stay enabled; Snooze is off for a completed task', async () => {
    const shared = makeTask({ summary: 'Theirs', listId: SHARED });
    const done = makeTask({ summary: 'Done one', listId: WORK, status: 'completed', completedAt: '2025-03-05T08:00:00Z' });
    const list = await openList(suite, { tasks: [shared, done], view: 'all', storage: { 'quorvel-show-completed': 'true' } });
    const { page } = list;
    const enabled = async () => {
      const items = page.locator('[role="menu"] > [role="menuitem"], [role="menu"] > [role="menuitemcheckbox"]');
      const out: Record<string, boolean> = {};
      for (const item of await items.all()) {
        const label = (await item.evaluate((el) => [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent).join(''))).trim();
        out[label] = (await item.getAttribute('data-disabled')) === null;
      }
      return out;
    };
    await list.row('Theirs').click({ button: 'right' });
    await page.getByRole('menu').waitFor();
    expect(await enabled()).toEqual({
      Done: false, Edit: true, Status: false, 'Due date': false, Snooze: false, 'Start date': false,
      Priority: false, 'Move to': false, Duplicate: false, 'History…': true, Delete: false,
    });
    await page.keyboard.press('Escape');
    await list.row('Done one').click({ button: 'right' });
    await page.getByRole('menuitemcheckbox', { name: 'Done', checked: true }).waitFor();
    const states = await enabled();
    expect(states.Snooze).toBe(false);
    expect(states.Status).toBe(true);
  });

  it('has the menu only with a selection, and the items act on the selected task', async () => {
    const task = makeTask({ summary: 'Plan', listId: WORK, due: '2025-03-04' });
    const list = await openList(suite, { tasks: [task], view: `list:${WORK}` });
    const { page, backend } = list;
    await page.locator('[data-slot="task-listbox"]').click({ button: 'right', position: { x: 300, y: 400 } });
    expect(await page.getByRole('menu').count()).toBe(0);
    await list.row('Plan').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Priority' }).hover();
    await page.getByRole('menuitem', { name: 'Medium' }).click();
    await page.getByRole('menu').first().waitFor({ state: 'detached' });
    await list.row('Plan').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Due date' }).hover();
    await page.getByRole('menuitem', { name: 'No due date' }).click();
    await expect.poll(() => backend.callsOf('update_task').map((c) => c.args.patch)).toEqual([{ priority: 5 }, { due: null }]);
  });
});

describe('header', () => {
  it('sorts by a mode of the view (manual only in list views) and shows it', async () => {
    const list = await openList(suite, { tasks: [makeTask({ summary: 'x', listId: WORK })], view: `list:${WORK}` });
    const { page } = list;
    const sort = page.getByRole('button', { name: 'Sort' });
    expect(await sort.getAttribute('data-highlighted')).toBeNull();
    await sort.click();
    await page.getByText('Sort by').waitFor();
    expect(await page.getByRole('menuitemradio').allTextContents()).toEqual([
      'Due date, then priority', 'Manual (drag and drop)', 'Priority', 'Title', 'Newest first',
    ]);
    await page.getByRole('menuitemradio', { name: 'Title' }).click();
    await expect.poll(() => sort.getAttribute('data-highlighted')).toBe('true');
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('quorvel-sorts')))!)).toEqual({ [`list:${WORK}`]: 'title' });
    await page.keyboard.press('Control+1');
    await page.getByRole('heading', { name: 'Today' }).waitFor();
    await page.getByRole('button', { name: 'Sort' }).click();
    expect(await page.getByRole('menuitemradio').allTextContents()).toEqual(['Due date, then priority', 'Priority', 'Title', 'Newest first']);
  });

  it('shows completed tasks with the toggle and with Ctrl+H', async () => {
    const done = makeTask({ summary: 'Old', listId: WORK, status: 'completed', completedAt: '2025-03-01T08:00:00Z' });
    const list = await openList(suite, { tasks: [done, makeTask({ summary: 'New', listId: WORK })], view: `list:${WORK}` });
    const { page } = list;
    const toggle = page.getByRole('button', { name: 'Show completed tasks' });
    expect(await toggle.getAttribute('aria-pressed')).toBe('false');
    await toggle.hover();
    await page.getByRole('tooltip').filter({ hasText: 'Show completed' }).filter({ hasText: 'Ctrl H' }).waitFor();
    await toggle.click();
    await expect.poll(() => list.titles()).toEqual(['New', 'Old']);
    expect(await toggle.getAttribute('aria-pressed')).toBe('true');
    await page.locator('[data-section="done"]').getByText('Completed').waitFor();
    await page.keyboard.press('Control+h');
    await expect.poll(() => list.titles()).toEqual(['New']);
  });

  it('deletes a list after the confirmation and returns to Today; a read-only list cannot be renamed or deleted', async () => {
    const list = await openList(suite, { tasks: [makeTask({ summary: 'x', listId: WORK })], view: `list:${WORK}` });
    const { page, backend } = list;
    await page.getByRole('button', { name: 'More options' }).click();
    await page.getByRole('menuitem', { name: 'Delete list…' }).click();
    const dialog = page.getByRole('alertdialog');
    await dialog.getByRole('heading', { name: 'Delete “Work”?' }).waitFor();
    await dialog.getByText('The list and all of its tasks are deleted from the server. This cannot be undone.').waitFor();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(backend.callsOf('delete_list')).toEqual([]);
    await page.getByRole('button', { name: 'More options' }).click();
    await page.getByRole('menuitem', { name: 'Delete list…' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Delete list' }).click();
    await page.getByRole('heading', { name: 'Today' }).waitFor();
    expect(backend.callsOf('delete_list').map((c) => c.args)).toEqual([{ id: WORK }]);

    await page.keyboard.press('Control+7');
    await page.getByRole('heading', { name: 'Shared' }).waitFor();
    expect(await page.locator('[data-slot="task-list-subtitle"]').textContent()).toBe('0 tasks · read-only');
    await page.getByRole('button', { name: 'More options' }).click();
    for (const name of ['Rename list…', 'Delete list…']) {
      expect(await page.getByRole('menuitem', { name }).getAttribute('data-disabled')).toBe('');
    }
  });

  it('titles and subtitles by view, with the open rows counted', async () => {
    const tasks = [
      makeTask({ summary: 'due', listId: WORK, due: '2025-03-05', categories: ['home'] }),
      makeTask({ summary: 'late', listId: WORK, due: '2025-03-01', categories: ['home'] }),
      makeTask({ summary: 'snoozed', listId: WORK, categories: ['home'], snoozedUntil: '2025-03-06T08:00:00Z' }),
    ];
    const list = await openList(suite, {
      tasks,
      view: 'today',
      storage: { 'quorvel-saved-searches': JSON.stringify([{ id: 's1', name: 'Home stuff', query: '#home' }]) },
    });
    const { page } = list;
    const subtitle = page.locator('[data-slot="task-list-subtitle"]');
    expect(await subtitle.textContent()).toBe('Wednesday, 5 March · 2 tasks');
    await page.locator('[data-section="overdue"]').getByText('Overdue').waitFor();
    await page.evaluate(() => localStorage.setItem('quorvel-view', JSON.stringify('search:s1')));
    await page.reload();
    await page.getByRole('heading', { name: 'Home stuff' }).waitFor();
    expect(await subtitle.textContent()).toBe('#home · 2 tasks');
    await page.getByRole('listbox', { name: 'Home stuff' }).waitFor();
  });
});

describe('empty states', () => {
  it('an empty Today offers a new task; a search that finds nothing does not', async () => {
    const list = await openList(suite, { tasks: [makeTask({ summary: 'x', listId: WORK })], view: 'today' });
    const { page } = list;
    const empty = page.locator('[data-slot="empty-state"]');
    await empty.getByText('Nothing due today').waitFor();
    await empty.getByText('Enjoy the free time — or plan ahead in Upcoming.').waitFor();
    await empty.getByRole('button', { name: 'New task' }).waitFor();
    await page.getByRole('searchbox', { name: 'Search or filter' }).fill('zzz');
    await empty.getByText('No matching tasks').waitFor();
    await empty.getByText('Try a different search.').waitFor();
    expect(await empty.getByRole('button').count()).toBe(0);
    await page.getByRole('button', { name: 'Clear search' }).click();
    await empty.getByText('Nothing due today').waitFor();
  });

  it('the search hint shows the examples while the field is focused and empty', async () => {
    const list = await openList(suite, { view: 'all' });
    const { page } = list;
    await page.getByRole('searchbox', { name: 'Search or filter' }).focus();
    const hint = page.locator('[data-slot="search-hint"]');
    await hint.getByText('Search words, or filter:').waitFor();
    expect(await hint.locator('dt').allTextContents()).toEqual(['#home', '!1  !2  !3', 'list:Work', 'due:today', 'is:progress', '-#work']);
    await page.getByRole('searchbox', { name: 'Search or filter' }).fill('a');
    await hint.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Save search' }).hover();
    await page.getByRole('tooltip').filter({ hasText: 'Save this search in the sidebar' }).waitFor();
  });
});

describe('layout', () => {
  it('narrow: a Lists button and the search field behind its toggle', async () => {
    const list = await openList(suite, { tasks: [makeTask({ summary: 'x', listId: WORK })], view: `list:${WORK}`, narrow: true });
    const { page } = list;
    await page.getByRole('button', { name: 'Lists' }).waitFor();
    expect(await page.getByRole('button', { name: 'Show sidebar' }).count()).toBe(0);
    const toggle = page.getByRole('button', { name: 'Search', exact: true });
    const field = page.getByRole('searchbox', { name: 'Search or filter' });
    expect(await field.count()).toBe(0);
    await toggle.click();
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Search or filter');
    expect(await toggle.getAttribute('aria-pressed')).toBe('true');
    await page.keyboard.type('zz');
    await page.locator('[data-slot="empty-state"]').getByText('No matching tasks').waitFor();
    await toggle.click();
    await field.waitFor({ state: 'detached' });
    expect(await list.titles()).toEqual(['x']);
  });

  it('wide with the sidebar hidden: a button shows it', async () => {
    const list = await openList(suite, { view: 'all', storage: { 'quorvel-sidebar': 'false' } });
    const { page } = list;
    await page.getByRole('button', { name: 'Show sidebar' }).click();
    await page.locator('[data-frame="sidebar"]').waitFor();
    expect(await page.getByRole('button', { name: 'Lists' }).count()).toBe(0);
  });
});
