// Every visible text of the main window and of the quick-add box, in both themes, meets WCAG AA
// contrast against what is drawn behind it; so do the focus ring of every stop of the Tab key (in
// the window and in Settings) and the mark of the selected row (3:1), and no scrolling box cuts off
// a part of that ring; the quick-add box stands out from the window behind it.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { FakeBackend } from './harness/fake-backend';
import { makeFixture, makeTask, WORK } from './harness/fixture';
import { lowContrastTexts } from './harness/contrast-check.mjs';
import { clippedRing } from './harness/ring-clip';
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

/**
 * Goes once round the Tab order (until the focus comes back to an element it was on): each stop
 * by its tag and name, what of the focus ring and the selected row's mark is below 3:1, and each
 * ring a scrolling box cuts.
 */
async function tabRound(page: Page): Promise<{ stops: string[]; problems: string[] }> {
  const problems: string[] = [];
  const stops: string[] = [];
  for (let i = 0; i < 80; i += 1) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate(() => {
      const el = document.activeElement as HTMLElement | null;
      if (!el || el === document.body) return '';
      if (el.dataset.tabStop) return null;
      el.dataset.tabStop = '1';
      return `${el.tagName}:${el.getAttribute('aria-label') ?? el.getAttribute('data-slot') ?? el.textContent?.trim().slice(0, 30)}`;
    });
    if (stop === null) break;
    if (stop === '') continue;
    stops.push(stop);
    // The ring as drawn once it has faded in.
    await page.evaluate(() => Promise.all(document.getAnimations().filter((a) => a instanceof CSSTransition).map((a) => a.finished.catch(() => {}))));
    const low = await page.evaluate(lowContrastTexts, { indicators: true });
    problems.push(...low.filter((p) => p.text.startsWith('focus') || p.text.startsWith('selected row')).map((p) => `${p.text} ${p.ratio}:1 (${p.color} on ${p.background})`));
    const cut = await page.evaluate(clippedRing);
    if (cut.length > 0) problems.push(`${stop}: ring cut at ${cut.join(', ')}`);
  }
  return { stops, problems };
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

  it('every Tab stop shows a focus ring, and the selected row a mark, at 3:1 or more', async () => {
    const list = await openList(suite, { tasks: varied(), view: 'all', storage: { 'quorvel-theme': theme, 'quorvel-show-completed': 'true' } });
    const { page } = list;
    await list.row('Plan the trip').click();
    await page.locator('[data-slot="task-detail"]').waitFor();
    const { stops, problems } = await tabRound(page);
    // The stops include the parts the issue named: the add bar, the list box, the title field.
    expect(stops).toEqual(expect.arrayContaining(['INPUT:Add a task', 'DIV:All tasks', 'TEXTAREA:Title']));
    expect(stops.length).toBeGreaterThan(15);
    expect(problems).toEqual([]);
  });

  it('every Tab stop of Settings shows a focus ring at 3:1 or more', async () => {
    const list = await openList(suite, { tasks: varied(), view: 'all', storage: { 'quorvel-theme': theme } });
    await list.page.keyboard.press('Control+,');
    await list.page.getByRole('dialog', { name: 'Settings' }).getByRole('switch').first().waitFor();
    const { stops, problems } = await tabRound(list.page);
    expect(stops.length).toBeGreaterThan(8);
    expect(problems).toEqual([]);
  });

  it('a tooltip is readable, and drawn in the theme: no light box in the dark one', async () => {
    const list = await openList(suite, { tasks: varied(), view: 'all', storage: { 'quorvel-theme': theme } });
    const { page } = list;
    await page.locator('[data-slot="sidebar-entry"]').first().hover();
    const tip = page.locator('[data-slot="tooltip-content"]');
    await tip.waitFor();
    await tip.evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished)));
    expect(await page.evaluate(lowContrastTexts)).toEqual([]);
    const drawn = await tip.evaluate((el) => {
      const paint = document.createElement('canvas').getContext('2d', { willReadFrequently: true })!;
      paint.fillStyle = getComputedStyle(el).backgroundColor;
      paint.fillRect(0, 0, 1, 1);
      const [r, g, b] = [...paint.getImageData(0, 0, 1, 1).data].map((v) => v / 255);
      return { light: 0.2126 * r! + 0.7152 * g! + 0.0722 * b! > 0.5, edge: getComputedStyle(el).borderTopWidth !== '0px' };
    });
    expect(drawn).toEqual(theme === 'dark' ? { light: false, edge: true } : { light: false, edge: false });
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
