// The sidebar: counts, lists and their menu, saved searches, tags, the drawer, the sync indicator
// and the settings button.
import { describe, expect, it } from 'vitest';
import { makeStatus, makeTask, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();

describe('sidebar', () => {
  it('counts above 0, lists with counts, tags folding away, "Rename…" greyed for a read-only list', async () => {
    const tasks = [
      makeTask({ summary: 'Due today', due: '2025-03-05', categories: ['home'] }),
      makeTask({ summary: 'Urgent', listId: WORK, priority: 1 }),
      makeTask({ summary: 'Done', status: 'completed', completedAt: '2025-03-01T10:00:00Z' }),
    ];
    const list = await openList(suite, { tasks, view: 'all' });
    const { page } = list;
    const entries = async (section: string) =>
      (await page.getByRole(section === 'Views' ? 'navigation' : 'region', { name: section }).locator('[data-slot="sidebar-entry"]').allInnerTexts()).map((t) =>
        t.replace(/\s+/g, ' ').trim(),
      );
    expect(await entries('Views')).toEqual(['Today 1', 'Plan', 'Upcoming 1', 'Important 1', 'All tasks 2', 'Overview']);
    expect(await entries('Lists')).toEqual(['Inbox 1', 'Work 1', 'Shared']);
    expect(await entries('Tags')).toEqual(['home 1']);
    expect(await page.getByRole('region', { name: 'Saved searches' }).count()).toBe(0);

    await page.getByRole('region', { name: 'Tags' }).getByRole('button', { name: 'Tags' }).click();
    expect(await entries('Tags')).toEqual([]);
    expect(await page.evaluate(() => localStorage.getItem('quorvel-sidebar-tags'))).toBe('false');

    await page.locator('[data-slot="sidebar-entry"]', { hasText: 'Shared' }).click({ button: 'right' });
    expect(await page.getByRole('menuitem', { name: 'Rename…' }).getAttribute('data-disabled')).not.toBeNull();
    await page.keyboard.press('Escape');
    await page.locator('[data-slot="sidebar-entry"]', { hasText: 'Work' }).click({ button: 'right' });
    await page.waitForTimeout(400);
    await page.getByRole('menuitem', { name: 'Rename…' }).click();
    await page.getByRole('dialog', { name: 'Edit list' }).waitFor();
    expect(await page.getByRole('textbox', { name: 'Name' }).inputValue()).toBe('Work');
  });

  it('a list entry shows its view; without lists a note says so', async () => {
    const list = await openList(suite, { view: 'all', fixture: { lists: [] } });
    await list.page.getByText('No task lists on the server yet.').waitFor();
  });

  it('the narrow drawer opens from "Lists", closes on its backdrop and when a view is chosen', async () => {
    const list = await openList(suite, { view: 'all', narrow: true });
    const { page } = list;
    const drawer = page.locator('[data-frame="drawer"]');
    await page.getByRole('button', { name: 'Lists' }).click();
    await drawer.waitFor();
    await page.getByRole('button', { name: 'Close' }).waitFor();
    await page.mouse.click(690, 300);
    await drawer.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Lists' }).click();
    await page.locator('[data-slot="sidebar-entry"]', { hasText: 'Work' }).click();
    await drawer.waitFor({ state: 'detached' });
    await page.getByRole('heading', { name: 'Work' }).waitFor();
  });

  it('the settings button opens settings', async () => {
    const list = await openList(suite, { view: 'all' });
    await list.page.getByRole('button', { name: 'Settings' }).click();
    await list.page.getByRole('dialog', { name: 'Settings' }).waitFor();
  });
});

describe('sync indicator', () => {
  it('reads the status events and the clock; a click syncs, or opens settings when sign-in is needed', async () => {
    const list = await openList(suite, { view: 'all', fixture: { lastSync: '2025-03-05T09:06:50Z', status: makeStatus({ lastSync: '2025-03-05T09:06:50Z' }) } });
    const { page, backend } = list;
    const indicator = page.locator('[data-slot="sync-indicator"]');
    const text = () => indicator.innerText();
    await expect.poll(text).toBe('Synced just now');
    await backend.emit('sync-status', makeStatus({ state: 'offline', pending: 1 }));
    await expect.poll(text).toBe('Offline · 1 change waiting');
    await backend.emit('sync-status', makeStatus({ state: 'offline', pending: 2 }));
    await expect.poll(text).toBe('Offline · 2 changes waiting');
    await backend.emit('sync-status', makeStatus({ state: 'idle', pending: 0, lastSync: '2025-03-05T09:06:50Z' }));
    await expect.poll(text).toBe('Synced just now');
    await page.clock.runFor(5 * 60_000);
    await expect.poll(text).toBe('Synced 5 min ago');
    const before = backend.callsOf('sync_now').length;
    await indicator.click();
    await expect.poll(() => backend.callsOf('sync_now').length).toBe(before + 1);
    await backend.emit('sync-status', makeStatus({ state: 'auth-required' }));
    await expect.poll(text).toBe('Sign in required');
    await indicator.click();
    await page.getByRole('dialog', { name: 'Settings' }).waitFor();
  });
});
