// The overview's cards from a fixture.
import { describe, expect, it } from 'vitest';
import { makeTask, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();

describe('overview', () => {
  it('cards: progress, streak, overdue, week, fourteen bars, open and by list', async () => {
    const tasks = [
      makeTask({ summary: 'Due today', due: '2025-03-05' }),
      makeTask({ summary: 'Late', due: '2025-03-03', listId: WORK }),
      makeTask({ summary: 'Friday', due: '2025-03-07', listId: WORK }),
      makeTask({ summary: 'Snoozed', snoozedUntil: '2025-03-06T08:00:00Z' }),
      makeTask({ summary: 'D1', status: 'completed', completedAt: '2025-03-02T10:00:00Z' }),
      makeTask({ summary: 'D2', status: 'completed', completedAt: '2025-03-03T10:00:00Z' }),
      makeTask({ summary: 'D3', status: 'completed', completedAt: '2025-03-04T10:00:00Z' }),
      makeTask({ summary: 'D4', status: 'completed', completedAt: '2025-03-04T11:00:00Z' }),
      makeTask({ summary: 'Cancelled', status: 'cancelled', completedAt: '2025-03-05T08:00:00Z' }),
    ];
    const list = await openList(suite, { tasks, view: 'all' });
    const { page } = list;
    await page.locator('[data-slot="sidebar-entry"]', { hasText: 'Overview' }).click();
    const card = (title: string) => page.locator(`[data-card="${title}"]`);
    await card('2 to go today').waitFor();
    expect(await card('2 to go today').locator('[data-slot="card-description"]').innerText()).toBe('0 completed today · 4 in the last 7 days');
    expect(await page.locator('[data-slot="progress-ring"]').innerText()).toBe('0%');
    expect(await page.locator('[data-slot="streak"]').innerText()).toBe('3 days in a row');
    expect(await card('Overdue').locator('[data-slot="card-number"]').innerText()).toBe('1');
    expect(await card('This week').locator('[data-slot="card-description"]').innerText()).toBe('1 today, the rest over the next six days');
    expect(await card('This week').locator('[data-slot="card-number"]').innerText()).toBe('2');
    const bars = page.locator('[data-slot="day-bar"]');
    expect(await bars.evaluateAll((els) => els.map((e) => Number((e as HTMLElement).dataset.count)))).toEqual([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0]);
    const heights = await bars.evaluateAll((els) => els.map((e) => (e.firstElementChild as HTMLElement).getBoundingClientRect().height));
    expect([heights[0], heights[10], heights[12], heights[13]]).toEqual([2, 32, 64, 2]);
    expect(await card('Open').locator('[data-slot="card-description"]').innerText()).toBe("1 snoozed · 2 of today's not planned");
    expect(await card('Open').locator('[data-slot="card-number"]').innerText()).toBe('3');
    expect(await page.locator('[data-slot="list-line"]').allInnerTexts()).toEqual(['Work\t2', 'Inbox\t1'].map((t) => t.replace('\t', '\n')));
    await page.locator('[data-slot="list-line"]', { hasText: 'Work' }).click();
    await page.getByRole('heading', { name: 'Work' }).waitFor();
  });

  it('"Nothing due today" without work; "Today is done" with a full ring once today’s task is done', async () => {
    const list = await openList(suite, { view: 'overview', tasks: [], ready: '[data-slot="overview"]' });
    await list.page.locator('[data-card="Nothing due today"]').waitFor();
    expect(await list.page.locator('[data-slot="list-line"]').count()).toBe(0);
    const done = await openList(suite, { view: 'overview', ready: '[data-slot="overview"]', tasks: [makeTask({ summary: 'Done', due: '2025-03-05', status: 'completed', completedAt: '2025-03-05T08:30:00Z' })] });
    await done.page.locator('[data-card="Today is done"]').waitFor();
    expect(await done.page.locator('[data-slot="progress-ring"]').innerText()).toBe('100%');
    await done.page.locator('[data-card="Overdue"]').click();
    await done.page.getByRole('heading', { name: 'Today' }).waitFor();
  });
});
