// Opening the settings dialog over the main window with Ctrl+, and reading it back.
import type { Locator } from 'playwright-core';
import type { Fixture } from './harness/fixture';
import type { BrowserSuite } from './harness/session';
import { openList, type ListPage } from './list-page';

export interface SettingsPage extends ListPage {
  dialog: Locator;
  /** The recorded commands among the names, in order, as "command json-args". */
  sequence(...names: string[]): string[];
}

export async function openSettingsDialog(suite: BrowserSuite, fixture: Partial<Fixture> = {}, storage: Record<string, string> = {}): Promise<SettingsPage> {
  const list = await openList(suite, { fixture, storage });
  await list.page.keyboard.press('Control+,');
  const dialog = list.page.getByRole('dialog', { name: 'Settings' });
  await dialog.waitFor();
  return {
    ...list,
    dialog,
    sequence: (...names) => list.backend.calls.filter((c) => names.includes(c.command)).map((c) => `${c.command} ${JSON.stringify(c.args)}`),
  };
}
