// A keystroke in a field draws that field alone: the task list and the sidebar do not render again.
// React's developer-tools hook (set up before the page's script) reports each commit; a component
// rendered in it when its fiber did work and is not the object the previous commit held there.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { FakeBackend } from './harness/fake-backend';
import { makeFixture, makeTask } from './harness/fixture';
import { useBrowserSuite } from './harness/session';

const suite = useBrowserSuite();

function watchRenders(): void {
  const w = window as unknown as { __rendered: string[]; __watching: boolean; __REACT_DEVTOOLS_GLOBAL_HOOK__: unknown };
  w.__rendered = [];
  w.__watching = false;
  type Fiber = { tag: number; flags: number; child: Fiber | null; sibling: Fiber | null; return: Fiber | null; stateNode: unknown };
  let previous = new WeakSet<Fiber>();
  // What the component draws, or for one that draws nothing, where it sits.
  const hostOf = (fiber: Fiber): Element | null => {
    for (let node: Fiber | null = fiber; node; node = node.child) if (node.tag === 5) return node.stateNode as Element;
    for (let node: Fiber | null = fiber.return; node; node = node.return) if (node.tag === 5) return node.stateNode as Element;
    return null;
  };
  const where = (element: Element | null): string => {
    if (!element) return 'nothing drawn';
    const place = element.closest('[data-slot="task-detail"], [data-slot="add-bar"], [data-slot="task-listbox"], [data-slot="task-list"], [data-frame="sidebar"]');
    return place ? (place.getAttribute('data-slot') ?? place.getAttribute('data-frame')!) : element.tagName.toLowerCase();
  };
  w.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject: () => 1,
    checkDCE: () => {},
    onScheduleFiberRoot: () => {},
    onCommitFiberUnmount: () => {},
    onPostCommitFiberRoot: () => {},
    onCommitFiberRoot(_id: number, root: { current: Fiber }) {
      const seen = new WeakSet<Fiber>();
      const stack: Fiber[] = [root.current];
      while (stack.length > 0) {
        const fiber = stack.pop()!;
        seen.add(fiber);
        // Function, forwardRef and memo components that did work in this commit.
        if (w.__watching && [0, 11, 14, 15].includes(fiber.tag) && (fiber.flags & 1) !== 0 && !previous.has(fiber)) w.__rendered.push(where(hostOf(fiber)));
        if (fiber.sibling) stack.push(fiber.sibling);
        if (fiber.child) stack.push(fiber.child);
      }
      previous = seen;
    },
  };
}

async function typedRenders(page: Page, keys: string): Promise<string[]> {
  await page.evaluate(() => {
    const w = window as unknown as { __rendered: string[]; __watching: boolean };
    w.__rendered = [];
    w.__watching = true;
  });
  await page.keyboard.type(keys, { delay: 30 });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return page.evaluate(() => {
    const w = window as unknown as { __rendered: string[]; __watching: boolean };
    w.__watching = false;
    return [...new Set(w.__rendered)].sort();
  });
}

describe('typing', () => {
  it('in the detail title or the add bar renders neither the task list nor the sidebar', async () => {
    const tasks = Array.from({ length: 30 }, (_, n) => makeTask({ summary: `Task ${n}`, due: n % 2 ? '2025-03-05' : null }));
    const backend = new FakeBackend(makeFixture({ tasks }));
    const opened = await suite.open({ backend, storage: { 'quorvel-view': JSON.stringify('all') }, navigate: false });
    const { page } = opened;
    await page.addInitScript(watchRenders);
    await opened.goto();
    await page.locator('[role="option"]').first().click();
    const title = page.getByRole('textbox', { name: 'Title' });
    await title.click();
    await page.keyboard.press('End');
    expect(await typedRenders(page, ' again')).toEqual(['task-detail']);
    await page.keyboard.press('Escape');
    await page.getByRole('textbox', { name: 'Add a task' }).click();
    // Words the parser takes up show chips under the field, which makes the list box shorter: that
    // is a change of the list's size, not of a keystroke.
    expect(await typedRenders(page, 'Buy milk')).toEqual(['add-bar']);
  });
});
