// The command palette, the list dialog, the saved-search dialog and the tag dialog.
import { describe, expect, it } from 'vitest';
import { makeTask, SHARED, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();

describe('command palette', () => {
  it('lists at most 30 tasks, hides empty groups, shows "Nothing found."; choosing closes it and empties it', async () => {
    const tasks = Array.from({ length: 40 }, (_, n) => makeTask({ summary: `Errand ${String(n).padStart(2, '0')}` }));
    const list = await openList(suite, { tasks, view: 'today' });
    const { page } = list;
    await page.keyboard.press('Control+k');
    const palette = page.locator('[data-slot="command-palette"]');
    const input = page.getByPlaceholder('Search tasks or type a command…');
    await input.fill('errand');
    await expect.poll(() => palette.locator('[cmdk-group]', { hasText: 'Tasks' }).locator('[cmdk-item]').count()).toBe(30);
    expect(await palette.locator('[cmdk-group-heading]').allInnerTexts()).toEqual(['Tasks']);
    await input.fill('zzz');
    await palette.getByText('Nothing found.').waitFor();
    await input.fill('dark');
    await expect.poll(() => palette.locator('[cmdk-item]').allInnerTexts()).toEqual(['Dark theme']);
    await input.fill('Errand 07');
    await palette.locator('[cmdk-item]', { hasText: 'Errand 07' }).click();
    await palette.waitFor({ state: 'detached' });
    await expect.poll(() => list.selected()).toEqual(['Errand 07']);
    await page.keyboard.press('Control+k');
    expect(await input.inputValue()).toBe('');
    await input.fill('work');
    await palette.locator('[cmdk-item]', { hasText: 'Work' }).click();
    await page.getByRole('heading', { name: 'Work' }).waitFor();
  });
});

describe('list dialog', () => {
  it('creates "Groceries" with one of the twelve colours and opens it; a refusal keeps the dialog open', async () => {
    const list = await openList(suite, { view: 'all' });
    const { page, backend } = list;
    await page.getByRole('button', { name: 'New list' }).click();
    const dialog = page.getByRole('dialog', { name: 'New list' });
    await dialog.getByText('Creates a new task calendar on your Baikal server.').waitFor();
    // The swatches are named by their colours.
    const swatches = dialog.getByRole('group', { name: 'Color' }).getByRole('button');
    expect((await swatches.evaluateAll((all) => all.map((b) => b.getAttribute('aria-label')))).slice(0, 3)).toEqual(['Blue', 'Indigo', 'Violet']);
    expect(await swatches.count()).toBe(12);
    expect(await dialog.getByRole('group', { name: 'Color' }).locator('button[aria-pressed="true"]').count()).toBe(1);
    const create = dialog.getByRole('button', { name: 'Create list' });
    expect(await create.isDisabled()).toBe(true);
    backend.failNext('create_list', 'The server refused to create the calendar');
    await page.getByRole('textbox', { name: 'Name' }).fill('  Groceries ');
    await dialog.getByRole('button', { name: 'Emerald' }).click();
    await create.click();
    await list.toast('The server refused to create the calendar').waitFor();
    expect(await dialog.isVisible()).toBe(true);
    await create.click();
    await dialog.waitFor({ state: 'detached' });
    expect(backend.callsOf('create_list').map((c) => c.args)).toEqual([
      { name: 'Groceries', color: '#10B981' },
      { name: 'Groceries', color: '#10B981' },
    ]);
    await page.getByRole('heading', { name: 'Groceries' }).waitFor();
  });

  it('edit sends null for what did not change', async () => {
    const list = await openList(suite, { view: `list:${WORK}` });
    const { page, backend } = list;
    await page.locator('[data-slot="sidebar-entry"]', { hasText: 'Work' }).click({ button: 'right' });
    await page.waitForTimeout(400);
    await page.getByRole('menuitem', { name: 'Rename…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Edit list' });
    await dialog.getByRole('button', { name: 'Red' }).click();
    await dialog.getByRole('button', { name: 'Save' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(backend.callsOf('update_list').map((c) => c.args)).toEqual([{ id: WORK, name: null, color: '#EF4444' }]);
  });
});

describe('saved-search and tag dialogs', () => {
  it('"Save search" counts the matches live and adds the search to the sidebar', async () => {
    const tasks = [
      makeTask({ summary: 'A', categories: ['work'], priority: 1 }),
      makeTask({ summary: 'B', categories: ['work'], priority: 1, status: 'completed', completedAt: '2025-03-04T10:00:00Z' }),
      makeTask({ summary: 'C', categories: ['work'], priority: 1, listId: SHARED }),
    ];
    const list = await openList(suite, { tasks, view: 'all' });
    const { page } = list;
    await page.getByRole('searchbox', { name: 'Search or filter' }).fill('#work !1');
    await page.getByRole('button', { name: 'Save search' }).click();
    const dialog = page.getByRole('dialog', { name: 'Save search' });
    const count = dialog.locator('[data-slot="search-count"]');
    await expect.poll(() => count.innerText()).toBe('2 tasks match right now.');
    const query = dialog.getByRole('textbox', { name: 'Search' });
    await query.fill('#work is:done');
    await expect.poll(() => count.innerText()).toBe('1 task matches right now.');
    await query.fill('  ');
    expect(await dialog.getByRole('button', { name: 'Add to sidebar' }).isDisabled()).toBe(true);
    await query.fill('#work !1');
    await dialog.getByRole('textbox', { name: 'Name' }).fill('Urgent work');
    await dialog.getByRole('button', { name: 'Add to sidebar' }).click();
    await page.getByRole('heading', { name: 'Urgent work' }).waitFor();
    expect(await page.getByRole('searchbox', { name: 'Search or filter' }).inputValue()).toBe('');
    await page.getByRole('region', { name: 'Saved searches' }).getByText('Urgent work').waitFor();
  });

  it('"Rename #tag" counts every task with the tag and renames it on the writable ones', async () => {
    const mine = makeTask({ summary: 'Mine', categories: ['work'] });
    const theirs = makeTask({ summary: 'Theirs', categories: ['Work'], listId: SHARED });
    const list = await openList(suite, { tasks: [mine, theirs], view: 'all' });
    const { page, backend } = list;
    await page.getByRole('region', { name: 'Tags' }).locator('[data-slot="sidebar-entry"]').click({ button: 'right' });
    await page.waitForTimeout(400);
    await page.getByRole('menuitem', { name: 'Rename tag…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Rename #work' });
    await dialog.getByText('Changes the tag on 2 tasks, everywhere they sync.').waitFor();
    const field = dialog.getByRole('textbox', { name: 'New tag name' });
    const rename = dialog.getByRole('button', { name: 'Rename' });
    expect(await rename.isDisabled()).toBe(true);
    await field.fill(' #  ');
    expect(await rename.isDisabled()).toBe(true);
    await field.fill('#deep work ');
    await rename.click();
    await expect.poll(() => backend.callsOf('update_tasks').map((c) => c.args)).toEqual([{ updates: [{ id: mine.id, patch: { categories: ['deep-work'] } }] }]);
  });
});
