// The snooze menu's choices as drawn, and the snooze dialog's start and validity.
import { describe, expect, it } from 'vitest';
import type { Locator } from 'playwright-core';
import { makeTask, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();

/** Each item's own text and its hint. */
async function items(menu: Locator): Promise<[string, string][]> {
  const out: [string, string][] = [];
  for (const item of await menu.getByRole('menuitem').all()) {
    const hint = item.locator('[data-slot="context-menu-shortcut"]');
    const hintText = (await hint.count()) > 0 ? ((await hint.textContent()) ?? '') : '';
    const text = (await item.textContent()) ?? '';
    out.push([text.slice(0, text.length - hintText.length), hintText]);
  }
  return out;
}

async function openSnoozeMenu(list: Awaited<ReturnType<typeof openList>>, title: string): Promise<Locator> {
  await list.row(title).click({ button: 'right' });
  await list.page.getByRole('menuitem', { name: 'Snooze' }).hover();
  const sub = list.page.getByRole('menu').filter({ has: list.page.getByRole('menuitem', { name: 'Tomorrow' }) });
  await sub.waitFor();
  return sub;
}

describe('snooze menu', () => {
  it('on Wednesday at 10:07 offers the five times, the dialog, and no bringing back; a time of the dialog snoozes', async () => {
    const list = await openList(suite, { tasks: [makeTask({ summary: 'Open', listId: WORK })], view: `list:${WORK}` });
    const sub = await openSnoozeMenu(list, 'Open');
    expect(await items(sub)).toEqual([
      ['Later today', '13:15'],
      ['This evening', '19:00'],
      ['Tomorrow', 'Z · Thu 09:00'],
      ['This weekend', 'Sat 09:00'],
      ['Next week', 'Mon 10 Mar'],
      [' Pick a date and time…', '⇧Z'],
    ]);
    await sub.getByRole('menuitem', { name: 'Pick a date and time…' }).click();
    const dialog = list.page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Later today' }).click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => list.backend.callsOf('update_task').map((c) => c.args.patch)).toEqual([{ snoozedUntil: '2025-03-05T12:15:00Z' }]);
    await list.toast('Snoozed until 13:15').waitFor();
  });

  it('brings a snoozed task back', async () => {
    const list = await openList(suite, {
      tasks: [makeTask({ summary: 'Later', listId: WORK, snoozedUntil: '2025-03-06T07:00:00Z' })],
      view: `list:${WORK}`,
    });
    await list.page.locator('[data-section="snoozed"]').getByText('Snoozed').first().waitFor();
    await list.row('Later').getByText('Snoozed until tomorrow 08:00').waitFor();
    const sub = await openSnoozeMenu(list, 'Later');
    expect((await items(sub)).at(-1)).toEqual([' Bring back now', '']);
    await sub.getByRole('menuitem', { name: 'Bring back now' }).click();
    await expect.poll(() => list.backend.callsOf('update_task').map((c) => c.args.patch)).toEqual([{ snoozedUntil: null }]);
  });
});

describe('snooze dialog', () => {
  it('starts at tomorrow 09:00; today with an earlier time disables the submit; a later time snoozes', async () => {
    const task = makeTask({ summary: 'Call Bob', listId: WORK });
    const list = await openList(suite, { tasks: [task], view: `list:${WORK}` });
    const { page, backend } = list;
    await list.row('Call Bob').click();
    await page.keyboard.press('Shift+Z');
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'Snooze' }).waitFor();
    expect(await dialog.getByRole('heading').textContent()).toBe(' Snooze');
    await dialog.getByText('“Call Bob” is out of the way until then and comes back with a notification.').waitFor();
    expect(await dialog.getByRole('button', { name: 'Day', exact: true }).textContent()).toBe('Thu, 6 Mar 2025');
    const time = dialog.getByRole('textbox', { name: 'Time' });
    expect(await time.inputValue()).toBe('09:00');
    const submit = dialog.getByRole('button', { name: /^Snooze/ });
    expect(await submit.textContent()).toBe('Snooze until tomorrow 09:00');
    expect(await submit.isEnabled()).toBe(true);
    expect(await dialog.getByRole('button', { name: 'Bring back now' }).count()).toBe(0);

    await dialog.getByRole('button', { name: 'Day', exact: true }).click();
    const calendar = page.locator('[data-slot="calendar"]');
    expect(await calendar.getByRole('button', { name: /March 4th, 2025/ }).isDisabled()).toBe(true);
    await calendar.getByRole('button', { name: /March 5th, 2025/ }).click();
    await time.fill('08:00');
    await time.press('Enter');
    await expect.poll(() => submit.textContent()).toBe('Snooze ');
    expect(await submit.isDisabled()).toBe(true);

    await time.fill('11:30');
    await time.press('Enter');
    await expect.poll(() => submit.textContent()).toBe('Snooze until 11:30');
    await submit.click();
    await dialog.waitFor({ state: 'detached' });
    expect(backend.callsOf('update_task').map((c) => c.args)).toEqual([{ id: task.id, patch: { snoozedUntil: '2025-03-05T10:30:00Z' } }]);
  });

  it('for a snoozed task starts at its end and can bring it back', async () => {
    const task = makeTask({ summary: 'Nap', listId: WORK, snoozedUntil: '2025-03-10T16:45:00Z' });
    const list = await openList(suite, { tasks: [task], view: `list:${WORK}` });
    const { page, backend } = list;
    await list.row('Nap').click();
    await page.keyboard.press('Shift+Z');
    const dialog = page.getByRole('dialog');
    expect(await dialog.getByRole('button', { name: 'Day', exact: true }).textContent()).toBe('Mon, 10 Mar 2025');
    expect(await dialog.getByRole('textbox', { name: 'Time' }).inputValue()).toBe('17:45');
    expect(await dialog.getByRole('button', { name: /^Snooze/ }).textContent()).toBe('Snooze until Mon 17:45');
    await dialog.getByRole('button', { name: 'This evening' }).waitFor();
    await dialog.getByRole('button', { name: 'Bring back now' }).click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => backend.callsOf('update_task').map((c) => c.args.patch)).toEqual([{ snoozedUntil: null }]);
  });
});
