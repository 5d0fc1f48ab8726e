// A long list: only the rows near the visible part are drawn, and the list still behaves whole.
import { describe, expect, it } from 'vitest';
import { makeTask, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();
const COUNT = 800;

function manyTasks() {
  return Array.from({ length: COUNT }, (_, n) => {
    const summary = `Row ${String(n).padStart(3, '0')}`;
    // Every third row carries a detail line, so rows differ in height.
    return makeTask({ summary, uid: summary, listId: WORK, sortOrder: (n + 1) * 1024, categories: n % 3 === 0 ? ['home'] : [] });
  });
}

describe('a long list', () => {
  it('draws a part of the rows, moves the selection to either end into view, and scrolls to every row', async () => {
    const list = await openList(suite, { tasks: manyTasks(), view: `list:${WORK}` });
    const { page } = list;
    const box = page.locator('[data-slot="task-listbox"]');
    const drawn = () => page.locator('[role="option"]').count();
    await list.row('Row 000').waitFor();
    expect(await drawn()).toBeGreaterThan(10);
    expect(await drawn()).toBeLessThan(200);

    // The keys reach the last row: selected, drawn and inside the visible part.
    await page.keyboard.press('End');
    expect(await list.selected()).toEqual(['Row 799']);
    await expect.poll(() => list.row('Row 799').evaluate((row) => {
      const view = row.closest('[role="listbox"]')!.getBoundingClientRect();
      const box = row.getBoundingClientRect();
      return box.top >= view.top && box.bottom <= view.bottom;
    })).toBe(true);
    await page.keyboard.press('ArrowUp');
    expect(await list.selected()).toEqual(['Row 798']);
    await page.keyboard.press('Home');
    expect(await list.selected()).toEqual(['Row 000']);
    await expect.poll(() => box.evaluate((el) => el.scrollTop)).toBe(0);

    // Scrolled through screen by screen, every row is drawn once in order and the last sits at the bottom.
    const seen = await box.evaluate(async (el) => {
      const titles: string[] = [];
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      // The rows drawn span the visible part (or reach the list's end). A busy machine may take
      // more than a frame to draw the rows a scroll brings into view.
      const drawnAcross = () => {
        const view = el.getBoundingClientRect();
        const rows = [...el.querySelectorAll('[role="option"]')].map((row) => row.getBoundingClientRect());
        if (rows.length === 0) return false;
        const atEnd = el.scrollTop + el.clientHeight >= el.scrollHeight - 1;
        return Math.min(...rows.map((r) => r.top)) <= view.top + 1 && (atEnd || Math.max(...rows.map((r) => r.bottom)) >= view.bottom - 1);
      };
      for (;;) {
        for (let waited = 0; waited < 300 && !drawnAcross(); waited++) await frame();
        for (const title of el.querySelectorAll('[role="option"] [data-slot="row-title"]')) {
          if (!titles.includes(title.textContent!)) titles.push(title.textContent!);
        }
        if (el.scrollTop + el.clientHeight >= el.scrollHeight - 1) break;
        el.scrollTop += el.clientHeight;
        await frame();
      }
      return titles;
    });
    expect(seen).toEqual(manyTasks().map((t) => t.summary));
    expect(await drawn()).toBeLessThan(200);
  });
});
