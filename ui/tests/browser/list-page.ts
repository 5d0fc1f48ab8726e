// Opening the main window on a view of the fake backend's tasks, and reading the task list back.
import type { Locator, Page } from 'playwright-core';
import type { Task } from '../../src/bridge/records';
import { FakeBackend } from './harness/fake-backend';
import { makeFixture, type Fixture } from './harness/fixture';
import type { BrowserSuite, OpenPage } from './harness/session';

/** Wednesday, 5 March 2025, 10:07 in Berlin. */
export const WEDNESDAY = new Date('2025-03-05T09:07:00Z');

export interface ListPageOptions {
  tasks?: Task[];
  view?: string;
  narrow?: boolean;
  /** Extra local-storage entries (raw texts). */
  storage?: Record<string, string>;
  fixture?: Partial<Fixture>;
  /** Stops the page clock a second after the start, before the page loads (time then moves only with `clock.runFor`). */
  paused?: boolean;
  /** The page clock's start (WEDNESDAY unless given). */
  at?: Date;
  /** What shows once the page is ready (the task list box unless given). */
  ready?: string;
}

export interface ListPage extends OpenPage {
  backend: FakeBackend;
  /** The row (an option of the list box) whose title is exactly `title`. */
  row(title: string): Locator;
  /** The titles of the selected rows. */
  selected(): Promise<string[]>;
  /** The titles of every row, in order. */
  titles(): Promise<string[]>;
  /** A toast that holds the text. */
  toast(text: string): Locator;
}

export async function openList(suite: BrowserSuite, options: ListPageOptions = {}): Promise<ListPage> {
  const at = options.at ?? WEDNESDAY;
  const backend = new FakeBackend(makeFixture({ tasks: options.tasks ?? [], ...options.fixture }), () => at);
  const storage: Record<string, string> = { 'quorvel-view': JSON.stringify(options.view ?? 'all'), ...options.storage };
  const opened = await suite.open({ backend, storage, clock: at, narrow: options.narrow, navigate: false });
  if (options.paused) await opened.page.clock.pauseAt(at.getTime() + 1000);
  await opened.goto();
  const { page } = opened;
  await page.locator(options.ready ?? '[data-slot="task-listbox"]').waitFor();
  return {
    ...opened,
    backend,
    row: (title) => rowOf(page, title),
    selected: () => page.locator('[role="option"][aria-selected="true"] [data-slot="row-title"]').allTextContents(),
    titles: () => page.locator('[role="option"] [data-slot="row-title"]').allTextContents(),
    toast: (text) => page.locator('[data-sonner-toast]', { hasText: text }),
  };
}

export function rowOf(page: Page, title: string): Locator {
  return page.locator('[role="option"]').filter({ has: page.locator('[data-slot="row-title"]', { hasText: new RegExp(`^${escape(title)}$`) }) });
}

function escape(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}
