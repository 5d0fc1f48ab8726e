// The task list over time: a task just completed keeps its place for 650 ms, and the views move on
// at midnight.
import { describe, expect, it } from 'vitest';
import { makeTask, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();

describe('over time', () => {
  it('a task completed with completed tasks hidden stays in place, drawn done, until its timer', async () => {
    const tasks = ['A', 'B'].map((summary, i) => makeTask({ summary, listId: WORK, due: '2025-03-05', sortOrder: i }));
    const list = await openList(suite, { tasks, view: 'today', paused: true });
    const { page } = list;
    await list.row('A').click();
    await page.keyboard.press('Space');
    await expect.poll(() => list.row('A').getAttribute('aria-checked')).toBe('true');
    await page.clock.runFor(600);
    expect(await list.titles()).toEqual(['A', 'B']);
    await page.clock.runFor(100);
    await expect.poll(() => list.titles()).toEqual(['B']);
  });

  it('with completed tasks shown, a completed task moves to Completed at once', async () => {
    const tasks = ['A', 'B'].map((summary, i) => makeTask({ summary, listId: WORK, sortOrder: i }));
    const list = await openList(suite, { tasks, view: `list:${WORK}`, paused: true, storage: { 'quorvel-show-completed': 'true' } });
    await list.row('A').click();
    await list.page.keyboard.press('Space');
    await list.page.locator('[data-section="done"]').getByText('A', { exact: true }).waitFor();
    expect(await list.titles()).toEqual(['B', 'A']);
  });

  it('at midnight Today takes the tasks due on the new day', async () => {
    const late = new Date('2025-03-05T22:59:40Z');
    const list = await openList(suite, { tasks: [makeTask({ summary: 'Thursday job', listId: WORK, due: '2025-03-06' })], view: 'today', at: late, paused: true });
    const { page } = list;
    await page.locator('[data-slot="empty-state"]').getByText('Nothing due today').waitFor();
    await page.clock.runFor(30_000);
    await list.row('Thursday job').waitFor();
    expect(await page.locator('[data-slot="task-list-subtitle"]').textContent()).toBe('Thursday, 6 March · 1 task');
  });
});
