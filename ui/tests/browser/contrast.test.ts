// Every visible text of the main window and of the quick-add box, in both themes, meets WCAG AA
// contrast against what is drawn behind it; the quick-add box stands out from the window behind it.
import { describe, expect, it } from 'vitest';
import { FakeBackend } from './harness/fake-backend';
import { makeFixture, makeTask, WORK } from './harness/fixture';
import { lowContrastTexts } from './harness/contrast-check.mjs';
import { useBrowserSuite } from './harness/session';
import { openList, WEDNESDAY } from './list-page';

const suite = useBrowserSuite();

function varied() {
  return [
    makeTask({ summary: 'Overdue report', due: '2025-03-03', priority: 1, categories: ['work'] }),
    makeTask({ summary: 'Call the plumber', due: '2025-03-05', priority: 5, description: 'Ask about the boiler' }),
    makeTask({ summary: 'Plan the trip', due: '2025-03-12T08:00:00Z', priority: 9, status: 'in-process', listId: WORK }),
    makeTask({ summary: 'Later start', start: '2025-03-20' }),
    makeTask({ summary: 'Done already', status: 'completed' }),
    makeTask({ summary: '', rrule: 'FREQ=WEEKLY' }),
  ];
}

describe.each(['light', 'dark'])('in the %s theme', (theme) => {
  it('the task list, its sidebar and the detail pane are readable', async () => {
    const list = await openList(suite, { tasks: varied(), view: 'all', storage: { 'quorvel-theme': theme, 'quorvel-show-completed': 'true' } });
    const { page } = list;
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(theme === 'dark');
    await list.row('Plan the trip').click();
    await page.locator('[data-slot="task-detail"]').waitFor();
    await page.getByRole('searchbox', { name: 'Search or filter' }).focus();
    expect(await page.evaluate(lowContrastTexts)).toEqual([]);
  });

  it('the quick-add box is readable, its list selector included, and has an edge', async () => {
    const backend = new FakeBackend(makeFixture(), () => WEDNESDAY);
    const { page } = await suite.open({ backend, label: 'quick-add', storage: { 'quorvel-theme': theme } });
    const field = page.getByRole('textbox', { name: 'New task' });
    await field.waitFor();
    expect(await page.evaluate(lowContrastTexts)).toEqual([]);
    await field.fill('Pay rent tomorrow 9am !1 #home @nolist every month');
    await page.locator('[data-badge]').first().waitFor();
    expect(await page.evaluate(lowContrastTexts)).toEqual([]);
    const edge = await page.locator('[data-root="quick-add"]').evaluate((el) => {
      const style = getComputedStyle(el);
      return { border: style.borderTopWidth, shadow: style.boxShadow !== 'none' };
    });
    expect(edge).toEqual({ border: '1px', shadow: true });
  });
});
