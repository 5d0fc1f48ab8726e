// Snoozing from the detail pane: More → Snooze, the "Snoozed until …" row that opens the snooze
// dialog, and "Bring back now" there and in the menu; none of it offered where the task cannot change.
import { describe, expect, it } from 'vitest';
import type { Locator } from 'playwright-core';
import { makeTask, SHARED, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { type DetailPage, openDetail } from './detail-page';

const suite = useBrowserSuite();

/** Each item of the pane's snooze submenu: its own text and its hint. */
async function items(menu: Locator): Promise<[string, string][]> {
  const out: [string, string][] = [];
  for (const item of await menu.getByRole('menuitem').all()) {
    const hint = item.locator('[data-slot="dropdown-menu-shortcut"]');
    const hintText = (await hint.count()) > 0 ? ((await hint.textContent()) ?? '') : '';
    const text = (await item.textContent()) ?? '';
    out.push([text.slice(0, text.length - hintText.length), hintText]);
  }
  return out;
}

async function openSnoozeSubmenu(d: DetailPage): Promise<Locator> {
  await d.pane.getByRole('button', { name: 'More' }).click();
  await d.page.getByRole('menuitem', { name: 'Snooze' }).hover();
  const sub = d.page.getByRole('menu').filter({ has: d.page.getByRole('menuitem', { name: 'Tomorrow' }) });
  await sub.waitFor();
  return sub;
}

const snoozedRow = (d: DetailPage) => d.pane.getByRole('button', { name: /^Snoozed until/ });

describe('snoozing from the detail pane', () => {
  it('More → Snooze → Tomorrow snoozes the task and closes the pane; opened again, it says until when', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'Water plants', listId: WORK }));
    expect(await snoozedRow(d).count()).toBe(0);
    const sub = await openSnoozeSubmenu(d);
    expect(await items(sub)).toEqual([
      ['Later today', '13:15'],
      ['This evening', '19:00'],
      ['Tomorrow', 'Z · Thu 09:00'],
      ['This weekend', 'Sat 09:00'],
      ['Next week', 'Mon 10 Mar'],
      [' Pick a date and time…', '⇧Z'],
    ]);
    await sub.getByRole('menuitem', { name: 'Tomorrow' }).click();
    await expect.poll(() => d.patches()).toEqual([{ snoozedUntil: '2025-03-06T08:00:00Z' }]);
    await d.toast('Snoozed until tomorrow 09:00').waitFor();
    await d.pane.waitFor({ state: 'detached' });
    await d.row('Water plants').click();
    expect(await snoozedRow(d).textContent()).toBe('Snoozed until tomorrow 09:00');
  });

  it('More → Snooze → Pick a date and time… opens the snooze dialog for the task', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'Water plants', listId: WORK }));
    const sub = await openSnoozeSubmenu(d);
    await sub.getByRole('menuitem', { name: 'Pick a date and time…' }).click();
    const dialog = d.page.getByRole('dialog');
    await dialog.getByText('“Water plants” is out of the way until then and comes back with a notification.').waitFor();
    await dialog.getByRole('button', { name: 'This evening' }).click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => d.patches()).toEqual([{ snoozedUntil: '2025-03-05T18:00:00Z' }]);
  });

  it('a snoozed task: the row opens the dialog at its end, and "Bring back now" beside it ends the snooze', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'Nap', listId: WORK, snoozedUntil: '2025-03-10T16:45:00Z' }));
    const row = snoozedRow(d);
    expect(await row.textContent()).toBe('Snoozed until Mon 17:45');
    await row.click();
    const dialog = d.page.getByRole('dialog');
    expect(await dialog.getByRole('textbox', { name: 'Time' }).inputValue()).toBe('17:45');
    expect(await dialog.getByRole('button', { name: /^Snooze/ }).textContent()).toBe('Snooze until Mon 17:45');
    await d.page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await d.pane.waitFor();
    expect(d.patches()).toEqual([]);

    await d.pane.getByRole('button', { name: 'Bring back now' }).click();
    await expect.poll(() => d.patches()).toEqual([{ snoozedUntil: null }]);
    await row.waitFor({ state: 'detached' });
  });

  it('a snoozed task: the submenu ends with "Bring back now", which ends the snooze', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'Nap', listId: WORK, snoozedUntil: '2025-03-10T16:45:00Z' }));
    const sub = await openSnoozeSubmenu(d);
    expect((await items(sub)).at(-1)).toEqual([' Bring back now', '']);
    await sub.getByRole('menuitem', { name: 'Bring back now' }).click();
    await expect.poll(() => d.patches()).toEqual([{ snoozedUntil: null }]);
    await snoozedRow(d).waitFor({ state: 'detached' });
  });

  it.each([
    ['a read-only list', { listId: SHARED, snoozedUntil: '2025-03-10T16:45:00Z' }, true],
    ['a done task', { listId: WORK, status: 'completed' as const }, false],
  ])('%s offers no snoozing', async (_, fields, snoozed) => {
    const d = await openDetail(suite, makeTask({ summary: 'Fixed', ...fields }), { storage: { 'quorvel-show-completed': 'true' } });
    if (snoozed) {
      expect(await snoozedRow(d).isDisabled()).toBe(true);
      expect(await d.pane.getByRole('button', { name: 'Bring back now' }).isDisabled()).toBe(true);
    }
    await d.pane.getByRole('button', { name: 'More' }).click();
    const trigger = d.page.getByRole('menuitem', { name: 'Snooze' });
    expect(await trigger.getAttribute('aria-disabled')).toBe('true');
    expect(d.patches()).toEqual([]);
  });
});
