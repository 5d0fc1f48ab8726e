// The history dialog: opened with H, the current version, and restoring with undo.
import { describe, expect, it } from 'vitest';
import type { HistoryEntry, Task } from '../../src/bridge/records';
import { makeTask, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();

async function openHistoryOf(task: Task, history: HistoryEntry[]) {
  const list = await openList(suite, { tasks: [task], fixture: { history: { [task.id]: history } }, view: `list:${WORK}` });
  await list.row(task.summary).click();
  await list.page.keyboard.press('h');
  const dialog = list.page.getByRole('dialog', { name: 'History' });
  await dialog.waitFor();
  return { ...list, dialog, versions: dialog.locator('[data-slot="history-version"]') };
}

describe('history', () => {
  it('a single created version equal to the task is current and cannot be opened', async () => {
    const task = makeTask({ summary: 'Plan trip', listId: WORK });
    const { dialog, versions } = await openHistoryOf(task, [{ at: '2025-03-05T08:30:00Z', source: 'created', task }]);
    await dialog.getByText('“Plan trip” as it was changed on this and other devices.').waitFor();
    await versions.first().waitFor();
    expect(await versions.count()).toBe(1);
    expect(await versions.first().innerText()).toContain('Created');
    expect(await versions.first().innerText()).toContain('Today 09:30');
    expect(await versions.first().innerText()).toContain('Current');
    expect(await versions.first().locator('[data-slot="history-version-head"]').isDisabled()).toBe(true);
  });

  it('restoring a version differing in due alone sends the due; "Undo" sends the due it had', async () => {
    const task = makeTask({ summary: 'Pay rent', listId: WORK, due: '2025-03-07' });
    const older = { ...task, due: '2025-03-03' };
    const { page, dialog, versions, backend, toast } = await openHistoryOf(task, [
      { at: '2025-03-05T08:30:00Z', source: 'here', task },
      { at: '2025-03-04T08:30:00Z', source: 'elsewhere', task: older },
    ]);
    await versions.nth(1).waitFor();
    expect(await versions.nth(0).innerText()).toContain('Due: Friday');
    expect(await versions.nth(1).innerText()).toContain('Changed on another device');
    await versions.nth(1).locator('[data-slot="history-version-head"]').click();
    const restoring = dialog.locator('[data-slot="history-restore"]');
    await restoring.getByText('Restoring changes').waitFor();
    expect(await restoring.locator('s').allInnerTexts()).toEqual(['Friday']);
    await restoring.getByRole('button', { name: 'Restore this version' }).click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => backend.callsOf('update_task').map((c) => c.args)).toEqual([{ id: task.id, patch: { due: '2025-03-03' } }]);
    const restored = toast('Version restored');
    await restored.getByText('Pay rent · as of Yesterday 09:30').waitFor();
    await restored.getByRole('button', { name: 'Undo' }).click();
    await expect.poll(() => backend.callsOf('update_task').map((c) => c.args.patch)).toEqual([{ due: '2025-03-03' }, { due: '2025-03-07' }]);
    expect(await page.getByRole('dialog').count()).toBe(0);
  });

  it('an empty or failed history says no earlier versions are kept', async () => {
    const task = makeTask({ summary: 'New', listId: WORK });
    const list = await openList(suite, { tasks: [task], view: `list:${WORK}` });
    list.backend.failNext('task_history', 'The history could not be read');
    await list.row('New').click();
    await list.page.keyboard.press('h');
    await list.page.getByRole('dialog', { name: 'History' }).getByText('No earlier versions yet. Changes from now on are kept here.').waitFor();
  });
});
