// What lies under the pointer stays put while the user works: a banner that comes up, or a
// synchronisation that orders the rows anew, moves no row under the pointer; the new order shows
// once the pointer leaves the list or the edit of a task's text ends.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { ConflictView, Task } from '../../src/bridge/records';
import type { FakeBackend } from './harness/fake-backend';
import { makeTask, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();

/** Sends a synchronisation's changes as the native side's event does. */
async function syncBrings(backend: FakeBackend, tasks: Task[], conflicts: ConflictView[] = []): Promise<void> {
  const whole = backend.store.snapshot();
  const from = backend.store.revision;
  backend.store.revision += 1;
  for (const task of tasks) backend.store.tasks.set(task.id, task);
  await backend.emit('changes', { from, to: from + 1, tasks, removed: [], lists: whole.lists, conflicts, account: whole.account, lastSync: whole.lastSync, pending: 0 });
}

/** The title of the row at the point and the row's box. */
async function rowAt(page: Page, x: number, y: number) {
  return page.evaluate(
    ({ x, y }) => {
      const row = document.elementFromPoint(x, y)?.closest('[role="option"]');
      const box = row?.getBoundingClientRect();
      return { title: row?.querySelector('[data-slot="row-title"]')?.textContent ?? null, top: box?.top ?? null, left: box?.left ?? null };
    },
    { x, y },
  );
}

const dueTasks = () => [
  makeTask({ listId: WORK, summary: 'Pay rent', due: '2025-03-06' }),
  makeTask({ listId: WORK, summary: 'Call Anna', due: '2025-03-07' }),
  makeTask({ listId: WORK, summary: 'Book tickets', due: '2025-03-08' }),
  makeTask({ listId: WORK, summary: 'Water plants', due: '2025-03-09' }),
];

describe('under the pointer', () => {
  it('a conflict banner coming up moves neither the row under the pointer nor the header', async () => {
    const tasks = dueTasks();
    const { page, backend, row } = await openList(suite, { tasks, view: `list:${WORK}` });
    const box = (await row('Call Anna').boundingBox())!;
    const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
    await page.mouse.move(x, y);
    const header = page.locator('[data-slot="task-list-subtitle"]');
    const headerBefore = await header.boundingBox();
    const before = await rowAt(page, x, y);
    expect(before.title).toBe('Call Anna');

    const changed = { ...tasks[2]!, summary: 'Book train tickets' };
    const conflict: ConflictView = { id: changed.id, listId: WORK, mine: changed, theirs: { ...changed, summary: 'Book plane tickets' }, at: '2025-03-05T09:00:00Z' };
    await syncBrings(backend, [changed], [conflict]);
    await page.locator('[data-frame="conflict-banner"]').waitFor();
    expect(await rowAt(page, x, y)).toEqual(before);
    expect(await header.boundingBox()).toEqual(headerBefore);
    // The last row is not kept under the banner: the list scrolls far enough to show it above.
    const list = page.locator('[data-slot="task-listbox"]');
    await list.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    const last = (await row('Water plants').boundingBox())!;
    const banner = (await page.locator('[data-frame="conflict-banner"]').boundingBox())!;
    expect(last.y + last.height).toBeLessThanOrEqual(banner.y);
  });

  it('a synchronisation that orders the rows anew waits while the pointer is over the list', async () => {
    const tasks = dueTasks();
    const { page, backend, row, titles } = await openList(suite, { tasks, view: `list:${WORK}` });
    expect(await titles()).toEqual(['Pay rent', 'Call Anna', 'Book tickets', 'Water plants']);
    const box = (await row('Call Anna').boundingBox())!;
    const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
    await page.mouse.move(x, y);
    const before = await rowAt(page, x, y);

    // "Water plants" is now due first, "Pay rent" renamed: the rename shows in its place.
    await syncBrings(backend, [{ ...tasks[3]!, due: '2025-03-05' }, { ...tasks[0]!, summary: 'Pay the rent' }]);
    await expect.poll(() => titles()).toEqual(['Pay the rent', 'Call Anna', 'Book tickets', 'Water plants']);
    expect(await rowAt(page, x, y)).toEqual(before);

    await page.mouse.move(2, 2);
    await expect.poll(() => titles()).toEqual(['Water plants', 'Pay the rent', 'Call Anna', 'Book tickets']);
  });

  it('and while a task\'s title is being edited, until the edit ends', async () => {
    const tasks = dueTasks();
    const { page, backend, row, titles } = await openList(suite, { tasks, view: `list:${WORK}` });
    await row('Call Anna').click();
    const title = page.getByRole('region', { name: 'Task details' }).getByRole('textbox', { name: 'Title' });
    await title.focus();
    await page.mouse.move(2, 2);
    await syncBrings(backend, [{ ...tasks[3]!, due: '2025-03-05' }]);
    await backend.settled();
    expect(await titles()).toEqual(['Pay rent', 'Call Anna', 'Book tickets', 'Water plants']);
    await title.blur();
    await expect.poll(() => titles()).toEqual(['Water plants', 'Pay rent', 'Call Anna', 'Book tickets']);
  });
});
