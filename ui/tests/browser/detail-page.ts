// Opening the detail pane of one task, and reading what the pane sent.
import type { Locator } from 'playwright-core';
import type { Task } from '../../src/bridge/records';
import type { BrowserSuite } from './harness/session';
import { type ListPage, type ListPageOptions, openList } from './list-page';

export interface DetailPage extends ListPage {
  pane: Locator;
  /** The patches of every `update_task`, in order. */
  patches(): unknown[];
}

/** The list of `task` with the task selected and its pane shown. */
export async function openDetail(suite: BrowserSuite, task: Task, options: ListPageOptions = {}): Promise<DetailPage> {
  const list = await openList(suite, { view: `list:${task.listId}`, ...options, tasks: options.tasks ?? [task] });
  await list.row(task.summary).click();
  const pane = list.page.getByRole('region', { name: 'Task details' });
  await pane.waitFor();
  return { ...list, pane, patches: () => list.backend.callsOf('update_task').map((c) => c.args.patch) };
}
