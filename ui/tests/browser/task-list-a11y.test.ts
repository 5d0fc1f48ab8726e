// The task list as assistive technology sees it, read from Chromium's accessibility tree: a list
// box whose active descendant follows the selection while it holds the focus, options with no
// controls inside, each with its state and its place among all rows, though only a part is drawn.
import { describe, expect, it } from 'vitest';
import type { CDPSession } from 'playwright-core';
import { makeTask, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();
const COUNT = 10_000;

interface AXValue {
  type: string;
  value?: unknown;
  relatedNodes?: { backendDOMNodeId: number }[];
}
interface AXNode {
  nodeId: string;
  ignored: boolean;
  role?: AXValue;
  name?: AXValue;
  properties?: { name: string; value: AXValue }[];
  childIds?: string[];
  backendDOMNodeId?: number;
}

/** The page's accessibility tree, with lookups by node id and by property. */
async function axTree(cdp: CDPSession) {
  const { nodes } = (await cdp.send('Accessibility.getFullAXTree')) as { nodes: AXNode[] };
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const prop = (node: AXNode, name: string) => node.properties?.find((p) => p.name === name)?.value;
  const role = (node: AXNode) => (node.ignored ? null : String(node.role?.value ?? ''));
  const descendants = (node: AXNode): AXNode[] =>
    (node.childIds ?? []).flatMap((id) => {
      const child = byId.get(id);
      return child ? [child, ...descendants(child)] : [];
    });
  const listbox = nodes.find((n) => role(n) === 'listbox' && n.name?.value === 'Work');
  if (!listbox) throw new Error('no list box named "Work" in the accessibility tree');
  const options = descendants(listbox).filter((n) => role(n) === 'option');
  return { nodes, listbox, options, prop, role, descendants };
}

/**
 * An ARIA attribute of the element behind an accessibility node. Chromium's tree as the DevTools
 * protocol gives it leaves out the place in a set, so that is read where Chromium reads it from.
 */
async function attributeOf(cdp: CDPSession, node: AXNode, name: string): Promise<string | null> {
  const { object } = (await cdp.send('DOM.resolveNode', { backendNodeId: node.backendDOMNodeId })) as { object: { objectId: string } };
  const { result } = (await cdp.send('Runtime.callFunctionOn', {
    objectId: object.objectId,
    functionDeclaration: 'function (name) { return this.getAttribute(name); }',
    arguments: [{ value: name }],
    returnByValue: true,
  })) as { result: { value: string | null } };
  return result.value;
}

/** The accessibility node id of the row element with the title (via the DOM node). */
async function backendIdOfRow(cdp: CDPSession, title: string): Promise<number> {
  const { result } = (await cdp.send('Runtime.evaluate', {
    expression: `[...document.querySelectorAll('[role="option"]')].find((r) => r.querySelector('[data-slot="row-title"]')?.textContent === ${JSON.stringify(title)})`,
  })) as { result: { objectId?: string } };
  if (!result.objectId) throw new Error(`no drawn row "${title}"`);
  const { node } = (await cdp.send('DOM.describeNode', { objectId: result.objectId })) as { node: { backendNodeId: number } };
  return node.backendNodeId;
}

function manyTasks() {
  return Array.from({ length: COUNT }, (_, n) => {
    const summary = `Row ${String(n).padStart(5, '0')}`;
    return makeTask({ summary, uid: summary, listId: WORK, sortOrder: (n + 1) * 1024 });
  });
}

describe('the task list in the accessibility tree', () => {
  it('follows the selection with the active descendant; its options hold no controls and know their place among 10,000', async () => {
    const tasks = manyTasks();
    // A parent with a subtask: the row draws a collapse toggle and a check box for the pointer.
    tasks[0] = { ...tasks[0], uid: 'P' };
    tasks[2] = { ...tasks[2], parentUid: 'P' };
    // Completed tasks shown: a completed row stays to be read.
    const list = await openList(suite, { tasks, view: `list:${WORK}`, storage: { 'quorvel-show-completed': 'true' } });
    const { page } = list;
    await list.row('Row 00000').click();
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Accessibility.enable');
    await cdp.send('DOM.enable');

    let ax = await axTree(cdp);
    expect(ax.prop(ax.listbox, 'focused')?.value).toBe(true);
    const active = async () => {
      const now = await axTree(cdp);
      return now.prop(now.listbox, 'activedescendant')?.relatedNodes?.[0]?.backendDOMNodeId;
    };
    expect(await active()).toBe(await backendIdOfRow(cdp, 'Row 00000'));

    // The drawn options: a part of the rows, each named by its text, none holding a control, each
    // with its place among all rows of the section, and its state.
    expect(ax.options.length).toBeGreaterThan(10);
    expect(ax.options.length).toBeLessThan(200);
    const controls = ax.options.flatMap((o) => ax.descendants(o)).filter((n) => ['button', 'checkbox', 'link', 'textbox'].includes(ax.role(n) ?? ''));
    expect(controls.map((n) => `${ax.role(n)} ${String(n.name?.value)}`)).toEqual([]);
    const described = async (o: AXNode) => ({
      name: String(o.name?.value).split(', ')[0],
      pos: Number(await attributeOf(cdp, o, 'aria-posinset')),
      size: Number(await attributeOf(cdp, o, 'aria-setsize')),
      checked: ax.prop(o, 'checked')?.value,
      selected: ax.prop(o, 'selected')?.value,
    });
    const first = await Promise.all(ax.options.slice(0, 3).map(described));
    expect(first).toEqual([
      { name: 'Row 00000', pos: 1, size: COUNT, checked: 'false', selected: true },
      { name: 'Row 00002', pos: 2, size: COUNT, checked: 'false', selected: false },
      { name: 'Row 00001', pos: 3, size: COUNT, checked: 'false', selected: false },
    ]);

    // The keys move the selection, and the active descendant goes with it, to the last row too.
    await page.keyboard.press('ArrowDown');
    await expect.poll(async () => (await active()) === (await backendIdOfRow(cdp, 'Row 00002'))).toBe(true);
    await page.keyboard.press('End');
    await expect.poll(async () => (await active()) === (await backendIdOfRow(cdp, 'Row 09999'))).toBe(true);
    ax = await axTree(cdp);
    const last = ax.options.find((o) => String(o.name?.value).startsWith('Row 09999'))!;
    expect(await described(last)).toEqual({ name: 'Row 09999', pos: COUNT, size: COUNT, checked: 'false', selected: true });
    expect(ax.prop(ax.listbox, 'focused')?.value).toBe(true);

    // The pointer's controls still work: the toggle folds the subtask away, the box completes.
    await page.keyboard.press('Home');
    await list.row('Row 00000').locator('[data-slot="row-toggle"]').click();
    await list.row('Row 00002').waitFor({ state: 'detached' });
    await list.row('Row 00001').locator('[data-slot="row-check"]').click();
    await expect.poll(() => list.backend.callsOf('update_task').map((c) => c.args.patch)).toEqual([{ status: 'completed' }]);
    await expect.poll(() => list.row('Row 00001').getAttribute('aria-checked')).toBe('true');
  });

  it('a view without rows is no list box: a group holds the empty state and its button', async () => {
    const list = await openList(suite, { view: `list:${WORK}` });
    await list.page.locator('[data-slot="empty-state"]').waitFor();
    const cdp = await list.page.context().newCDPSession(list.page);
    await cdp.send('Accessibility.enable');
    const { nodes } = (await cdp.send('Accessibility.getFullAXTree')) as { nodes: AXNode[] };
    const named = (role: string) => nodes.filter((n) => !n.ignored && n.role?.value === role && n.name?.value === 'Work');
    expect(named('listbox')).toEqual([]);
    expect(named('group')).toHaveLength(1);
    expect(await list.page.getByRole('group', { name: 'Work' }).getByRole('button', { name: 'New task' }).count()).toBe(1);
  });
});
