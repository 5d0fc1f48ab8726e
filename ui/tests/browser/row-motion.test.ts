// Rows that move glide to their new place; the rows after one that leaves glide up once it has gone.
import { describe, expect, it } from 'vitest';
import type { Locator } from 'playwright-core';
import { makeTask, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();

/** Whether the row is seen displaced from its place (gliding) within a while. */
async function glides(row: Locator): Promise<boolean> {
  return row.evaluate(
    (element) =>
      new Promise<boolean>((resolve) => {
        const start = performance.now();
        const look = () => {
          const transform = getComputedStyle(element).transform;
          if (transform !== 'none' && new DOMMatrix(transform).m42 !== 0) resolve(true);
          else if (performance.now() - start > 2000) resolve(false);
          else requestAnimationFrame(look);
        };
        look();
      }),
  );
}

describe('row motion', () => {
  it('glides a moved row and the rows after a deleted one', async () => {
    const tasks = ['A', 'B', 'C'].map((summary, n) => makeTask({ summary, uid: summary, listId: WORK, sortOrder: (n + 1) * 1024 }));
    const list = await openList(suite, { tasks, view: `list:${WORK}` });
    // The suite's pages ask for reduced motion; this one does not.
    await list.page.emulateMedia({ reducedMotion: 'no-preference' });
    await list.page.reload();
    await list.row('A').click();

    const moved = glides(list.row('B'));
    await list.page.keyboard.press('Alt+ArrowDown');
    expect(await moved).toBe(true);
    await expect.poll(() => list.titles()).toEqual(['B', 'A', 'C']);

    const after = glides(list.row('C'));
    await list.page.keyboard.press('Delete');
    expect(await after).toBe(true);
    await expect.poll(() => list.titles()).toEqual(['B', 'C']);
  });
});
