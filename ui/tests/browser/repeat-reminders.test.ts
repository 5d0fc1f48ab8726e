// The detail pane's repeat control and editor, and its reminders field.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { makeSettings, makeTask, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openDetail } from './detail-page';

const suite = useBrowserSuite();

async function choose(page: Page, combobox: string, option: string, scope = page.getByRole('dialog')): Promise<void> {
  await scope.getByRole('combobox', { name: combobox }).click();
  await page.getByRole('option', { name: option, exact: true }).click();
}

describe('repeat', () => {
  it('a preset replaces the rule; a custom rule shows its description', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'R', listId: WORK, rrule: 'FREQ=WEEKLY;INTERVAL=2;FROM=COMPLETION' }));
    const repeat = d.pane.getByRole('combobox', { name: 'Repeat' });
    expect(await repeat.textContent()).toBe('Every 2 weeks after completion');
    await repeat.click();
    expect(await d.page.getByRole('option').allTextContents()).toEqual([
      'Does not repeat',
      'Every day',
      'Every weekday',
      'Every week',
      'Every 2 weeks',
      'Every month',
      'Every year',
      'Every 2 weeks after completion',
      ' Custom…',
    ]);
    await d.page.getByRole('option', { name: 'Every 2 weeks', exact: true }).click();
    await expect.poll(() => d.patches()).toEqual([{ rrule: 'FREQ=WEEKLY;INTERVAL=2' }]);
    await repeat.click();
    await d.page.getByRole('option', { name: 'Does not repeat' }).click();
    await expect.poll(() => d.patches().at(-1)).toEqual({ rrule: null });
  });

  it('opens a monthly rule due on the 29th at that day, with "last" Saturday as the alternative; "After" saves COUNT=5', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'M', listId: WORK, due: '2025-03-29', rrule: 'FREQ=MONTHLY' }));
    await d.pane.getByRole('combobox', { name: 'Repeat' }).click();
    await d.page.getByRole('option', { name: 'Custom…' }).click();
    const dialog = d.page.getByRole('dialog', { name: 'Custom repeat' });
    expect(await dialog.getByRole('combobox', { name: 'Day of the month' }).textContent()).toBe('29th');
    await choose(d.page, 'On day or on the', 'On the', dialog);
    expect(await dialog.getByRole('combobox', { name: 'Which' }).textContent()).toBe('last');
    expect(await dialog.getByRole('combobox', { name: 'Weekday' }).textContent()).toBe('Saturday');
    expect(await dialog.locator('[data-slot="repeat-description"]').textContent()).toBe('Every month on the last Saturday');
    await choose(d.page, 'On day or on the', 'On day', dialog);
    await choose(d.page, 'Ends', 'After', dialog);
    expect(await dialog.getByRole('spinbutton', { name: 'Number of times' }).inputValue()).toBe('5');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await expect.poll(() => d.patches()).toEqual([{ rrule: 'FREQ=MONTHLY;BYMONTHDAY=29;COUNT=5' }]);
  });

  it('an unsupported rule opens weekly on the due weekday; an untouched end date is 90 local days ahead', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'U', listId: WORK, due: '2025-03-07', rrule: 'FREQ=HOURLY' }));
    await d.pane.getByRole('combobox', { name: 'Repeat' }).click();
    await d.page.getByRole('option', { name: 'Custom…' }).click();
    const dialog = d.page.getByRole('dialog', { name: 'Custom repeat' });
    expect(await dialog.getByRole('button', { name: 'Friday' }).getAttribute('aria-pressed')).toBe('true');
    await dialog.getByRole('button', { name: 'Friday' }).click();
    expect(await dialog.getByRole('button', { name: 'Friday' }).getAttribute('aria-pressed')).toBe('true');
    await dialog.getByRole('button', { name: 'Monday' }).click();
    await dialog.getByRole('switch', { name: 'Repeat after completion' }).click();
    await choose(d.page, 'Ends', 'On date', dialog);
    expect(await dialog.getByRole('button', { name: 'Last date' }).textContent()).toBe('3 Jun 2025');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await expect.poll(() => d.patches()).toEqual([{ rrule: 'FREQ=WEEKLY;BYDAY=MO,FR;UNTIL=20250603;FROM=COMPLETION' }]);
  });
});

describe('reminders', () => {
  it('lists the other timed presets and removes a reminder', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'T', listId: WORK, due: '2025-03-06T14:00:00Z', reminders: [{ offset: -900, related: 'due' }] }));
    const chip = d.pane.locator('[data-slot="reminder-chip"]');
    expect(await chip.textContent()).toBe('15 minutes before');
    await d.pane.getByRole('button', { name: 'Add reminder' }).click();
    const popover = d.page.getByRole('dialog');
    await popover.getByText('Remind me', { exact: true }).waitFor();
    const presets = await popover.locator('div.flex-col button').allTextContents();
    expect(presets).toEqual(['At due time', '5 minutes before', '30 minutes before', '1 hour before', '1 day before']);
    await popover.getByRole('button', { name: '1 hour before' }).click();
    await expect.poll(() => d.patches()).toEqual([{ reminders: [{ offset: -900, related: 'due' }, { offset: -3600, related: 'due' }] }]);
    await d.pane.getByRole('button', { name: 'Remove reminder' }).first().click();
    await expect.poll(() => d.patches().at(-1)).toEqual({ reminders: [{ offset: -3600, related: 'due' }] });
  });

  it('a custom 2 weeks before a whole-day due at 08:00; 53 weeks is refused with the reason', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'W', listId: WORK, due: '2025-04-30' }));
    await d.pane.getByRole('button', { name: 'Add reminder' }).click();
    const popover = d.page.getByRole('dialog');
    const amount = popover.getByRole('spinbutton', { name: 'How many' });
    await amount.fill('2');
    await choose(d.page, 'Unit', 'weeks', popover);
    const time = popover.getByRole('textbox', { name: 'Time' });
    await time.fill('08:00');
    await time.press('Enter');
    const add = popover.getByRole('button', { name: 'Add reminder' });
    await amount.fill('53');
    await popover.getByText('A reminder can be at most 366 days from its date.').waitFor();
    expect(await add.isDisabled()).toBe(true);
    await amount.fill('2');
    expect(await popover.locator('[data-slot="custom-reminder-note"]').textContent()).toBe('16 Apr 08:00');
    await add.click();
    await expect.poll(() => d.patches()).toEqual([{ reminders: [{ offset: -1_180_800, related: 'due' }] }]);
  });

  it('names the automatic reminder of a timed task without reminders', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'A', listId: WORK, due: '2025-03-06T14:00:00Z' }), {
      fixture: { settings: makeSettings({ defaultReminder: -900 }) },
    });
    // The button is named by what it shows.
    await expect.poll(() => d.pane.getByRole('button', { name: 'Reminder: 15 minutes before (automatic)', exact: true }).textContent()).toBe('15 minutes before (automatic)');
  });
});
