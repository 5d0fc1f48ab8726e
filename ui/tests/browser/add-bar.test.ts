// The add bar in each kind of view: target list, defaults, chips, and a refused task.
import { describe, expect, it } from 'vitest';
import { INBOX, makeTask, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();
const searches = JSON.stringify([{ id: 'S1', name: 'Work now', query: '#work !1' }]);

describe('add bar', () => {
  it.each<[string, string, Record<string, unknown>]>([
    ['upcoming', 'Buy milk', { due: '2025-03-06', categories: [], priority: 0 }],
    ['today', 'Buy milk', { due: '2025-03-05', categories: [], priority: 0 }],
    ['important', 'Buy milk', { due: null, categories: [], priority: 1 }],
    ['tag:errands', 'Buy milk #Home', { due: null, categories: ['Home', 'errands'], priority: 0 }],
    ['search:S1', 'Buy milk', { due: null, categories: ['work'], priority: 1 }],
  ])('in %s, "%s" is created with the view’s defaults', async (view, line, expected) => {
    const list = await openList(suite, { view, storage: { 'quorvel-saved-searches': searches } });
    const field = list.page.getByRole('textbox', { name: 'Add a task' });
    await field.fill(line);
    await field.press('Enter');
    await expect.poll(() => list.backend.callsOf('create_task').length).toBe(1);
    const { args } = list.backend.callsOf('create_task')[0]!;
    expect(args).toMatchObject({ listId: INBOX, task: { summary: 'Buy milk', start: null, rrule: null, ...expected } });
    expect(await field.inputValue()).toBe('');
    await list.row('Buy milk').waitFor();
  });

  it('an unknown list shows the error chip and goes to the fallback; a list view takes its list', async () => {
    const list = await openList(suite, { view: 'all' });
    const field = list.page.getByRole('textbox', { name: 'Add a task' });
    await field.fill('Call @nolist');
    await list.page.locator('[data-chip="list"]', { hasText: 'No list “nolist”' }).waitFor();
    await field.press('Enter');
    await expect.poll(() => list.backend.callsOf('create_task').map((c) => c.args.listId)).toEqual([INBOX]);
    expect(list.backend.callsOf('create_task')[0]!.args.task).toMatchObject({ summary: 'Call' });
    await list.page.getByRole('button', { name: 'Work' }).first().click();
    await field.fill('Report');
    await field.press('Enter');
    await expect.poll(() => list.backend.callsOf('create_task').map((c) => c.args.listId)).toEqual([INBOX, WORK]);
  });

  it('the picker outside list views stores its choice', async () => {
    const list = await openList(suite, { view: 'all' });
    const { page } = list;
    await page.locator('[data-slot="add-bar-list"]').click();
    await page.getByRole('menuitemradio', { name: 'Work' }).click();
    await expect.poll(() => page.evaluate(() => localStorage.getItem('quorvel-default-list'))).toBe(JSON.stringify(WORK));
    const field = page.getByRole('textbox', { name: 'Add a task' });
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Add a task');
    await field.fill('Plan');
    await field.press('Enter');
    await expect.poll(() => list.backend.callsOf('create_task').map((c) => c.args.listId)).toEqual([WORK]);
  });

  it('a refused task gives its line back to the field', async () => {
    const list = await openList(suite, { tasks: [makeTask({ summary: 'Existing' })], view: 'all' });
    list.backend.failNext('create_task', 'This list no longer exists');
    const field = list.page.getByRole('textbox', { name: 'Add a task' });
    await field.fill('Buy milk');
    await field.press('Enter');
    await list.toast('This list no longer exists').waitFor();
    await expect.poll(() => field.inputValue()).toBe('Buy milk');
    expect(await field.evaluate((el) => el === document.activeElement)).toBe(true);
  });

  it('a task the view does not show says where it went, and Show takes the user there', async () => {
    const list = await openList(suite, { view: 'today' });
    const { page } = list;
    const field = page.getByRole('textbox', { name: 'Add a task' });
    await field.fill('Call the plumber tomorrow');
    await field.press('Enter');
    const toast = list.toast('Added to Inbox · Tomorrow');
    await toast.waitFor();
    expect(await list.titles()).toEqual([]);
    await toast.getByRole('button', { name: 'Show' }).click();
    await list.row('Call the plumber').waitFor();
    expect(await page.evaluate(() => localStorage.getItem('quorvel-view'))).toBe(JSON.stringify(`list:${INBOX}`));
    expect(await list.selected()).toEqual(['Call the plumber']);
  });

  it('a task the view shows says nothing more and is scrolled into view in a long list', async () => {
    const tasks = Array.from({ length: 400 }, (_, n) => makeTask({ summary: `Task ${String(n).padStart(3, '0')}` }));
    const list = await openList(suite, { tasks, view: 'all', storage: { 'quorvel-sorts': JSON.stringify({ all: 'title' }) } });
    const { page } = list;
    await list.row('Task 000').waitFor();
    const field = page.getByRole('textbox', { name: 'Add a task' });
    await field.fill('Zebra crossing');
    await field.press('Enter');
    // Last by title: far below the rows drawn when it was added.
    const row = list.row('Zebra crossing');
    await row.waitFor();
    await expect
      .poll(() =>
        row.evaluate((el) => {
          const box = el.closest('[role="listbox"]')!.getBoundingClientRect();
          const place = el.getBoundingClientRect();
          return place.top >= box.top && place.bottom <= box.bottom;
        }),
      )
      .toBe(true);
    expect(await list.toast('Added to').count()).toBe(0);
  });
});
