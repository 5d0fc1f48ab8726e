// The conflict banner and dialog: texts, the starting picks, the resolution sent, a refused answer,
// and the next conflict coming in once one is settled.
import { describe, expect, it } from 'vitest';
import type { ConflictView, HistoryEntry, Task } from '../../src/bridge/records';
import { makeTask, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();
const EARLY = '2025-03-05T08:00:00Z';
const LATE = '2025-03-05T09:00:00Z';

function conflictOf(mine: Partial<Task> | null, theirs: Partial<Task> | null, base: Partial<Task> = {}): { conflict: ConflictView; task: Task } {
  const task = makeTask({ listId: WORK, ...base });
  return {
    task,
    conflict: {
      id: task.id,
      listId: WORK,
      mine: mine && { ...task, ...mine },
      theirs: theirs && { ...task, ...theirs },
      at: LATE,
    },
  };
}

async function openWith(pairs: { conflict: ConflictView; task: Task }[], history: Record<string, HistoryEntry[]> = {}) {
  const list = await openList(suite, {
    tasks: pairs.map((p) => p.conflict.mine ?? p.task),
    fixture: { conflicts: pairs.map((p) => p.conflict), history },
    view: `list:${WORK}`,
  });
  const banner = list.page.locator('[data-frame="conflict-banner"]');
  await banner.waitFor();
  return { ...list, banner, dialog: list.page.getByRole('dialog', { name: 'Changed on two devices' }) };
}

describe('conflicts', () => {
  it('title here and due there sends a merge of the title alone; equal times start on this device; the banner names the task as the list shows it', async () => {
    const pair = conflictOf(
      { summary: 'Call Bob', due: '2025-03-06', priority: 1, modified: LATE },
      { summary: 'Call Robert', due: '2025-03-07', priority: 3, modified: LATE },
    );
    const { page, banner, dialog, backend } = await openWith([pair]);
    expect(await banner.innerText()).toContain('“Call Bob” was changed on this device and another one.');
    await banner.getByRole('button', { name: 'Choose versions' }).click();
    await dialog.getByText('Pick which version of each change to keep.').waitFor();
    const rows = dialog.locator('[data-slot="conflict-row"]');
    expect(await rows.evaluateAll((els) => els.map((e) => e.getAttribute('data-field')))).toEqual(['Title', 'Due']);
    await expect.poll(() => dialog.locator('[aria-pressed="true"]').allInnerTexts()).toEqual(['Call Bob', 'Tomorrow']);
    await dialog.getByRole('button', { name: 'Keep this device’s version' }).waitFor();
    await rows.nth(1).getByRole('button', { name: 'Friday' }).click();
    await dialog.getByRole('button', { name: 'Keep my picks' }).click();
    await expect.poll(() => backend.callsOf('resolve_conflict').map((c) => c.args)).toEqual([
      { id: pair.task.id, resolution: { keep: 'merge', patch: { summary: 'Call Bob' } } },
    ]);
    await dialog.waitFor({ state: 'detached' });
    await banner.waitFor({ state: 'detached' });
    expect(await page.locator('[data-slot="conflict-dialog"]').count()).toBe(0);
  });

  it('notes changed only elsewhere start there though this device changed the title later', async () => {
    const base = { summary: 'Plan the week', description: 'Ask Anna about Monday', modified: EARLY };
    const pair = conflictOf(
      { summary: 'Plan the week ahead', modified: LATE },
      { description: 'Anna: Monday is fine', modified: '2025-03-05T08:30:00Z' },
      base,
    );
    const version = (source: HistoryEntry['source'], task: Task): HistoryEntry => ({ at: task.modified!, source, task });
    const history = [version('elsewhere', pair.conflict.theirs!), version('here', pair.conflict.mine!), version('earlier', pair.task)];
    const { banner, dialog, backend } = await openWith([pair], { [pair.task.id]: history });
    await banner.getByRole('button', { name: 'Choose versions' }).click();
    const keep = dialog.getByRole('button', { name: 'Keep my picks' });
    await expect.poll(() => keep.isEnabled()).toBe(true);
    expect(backend.callsOf('task_history').map((c) => c.args)).toEqual([{ id: pair.task.id }]);
    expect(await dialog.locator('[aria-pressed="true"]').allInnerTexts()).toEqual(['Plan the week ahead', 'Anna: Monday is fine']);
    await keep.click();
    await expect.poll(() => backend.callsOf('resolve_conflict').map((c) => c.args.resolution)).toEqual([
      { keep: 'merge', patch: { summary: 'Plan the week ahead' } },
    ]);
  });

  it('an edit made while the conflict waits: the list shows the user\'s side, the dialog sets it against the server\'s, the server\'s priority starts there', async () => {
    // The server changed the title and the priority; the user wrote notes (the conflict came), then renamed the task.
    const base = { summary: 'Send report', modified: EARLY };
    const pair = conflictOf(
      { summary: 'Send the report', description: 'Attach figures', modified: LATE },
      { summary: 'Send Q1 report', priority: 1, modified: '2025-03-05T08:30:00Z' },
      base,
    );
    const version = (source: HistoryEntry['source'], task: Task): HistoryEntry => ({ at: task.modified!, source, task });
    const history = [
      version('here', pair.conflict.mine!),
      version('elsewhere', pair.conflict.theirs!),
      version('here', { ...pair.task, description: 'Attach figures' }),
      version('created', pair.task),
    ];
    // The store's task is the server's copy; the conflict holds the user's side.
    const list = await openList(suite, {
      tasks: [pair.conflict.theirs!],
      fixture: { conflicts: [pair.conflict], history: { [pair.task.id]: history } },
      view: `list:${WORK}`,
    });
    const banner = list.page.locator('[data-frame="conflict-banner"]');
    await banner.waitFor();
    expect(await list.titles()).toEqual(['Send the report']);
    await banner.getByRole('button', { name: 'Choose versions' }).click();
    const dialog = list.page.getByRole('dialog', { name: 'Changed on two devices' });
    const keep = dialog.getByRole('button', { name: 'Keep my picks' });
    await expect.poll(() => keep.isEnabled()).toBe(true);
    // Each row: this device's value first, the other device's second.
    const rows = dialog.locator('[data-slot="conflict-row"]');
    expect(await rows.evaluateAll((els) => els.map((e) => e.getAttribute('data-field')))).toEqual(['Title', 'Priority', 'Notes']);
    expect(await rows.nth(0).getByRole('button').allInnerTexts()).toEqual(['Send the report', 'Send Q1 report']);
    expect(await rows.nth(2).getByRole('button').first().innerText()).toBe('Attach figures');
    const pressed = await rows.evaluateAll((els) => els.map((e) => [...e.querySelectorAll('button')].findIndex((b) => b.getAttribute('aria-pressed') === 'true')));
    expect(pressed).toEqual([0, 1, 0]);
    await keep.click();
    await expect.poll(() => list.backend.callsOf('resolve_conflict').map((c) => c.args.resolution)).toEqual([
      { keep: 'merge', patch: { summary: 'Send the report', description: 'Attach figures' } },
    ]);
  });

  it('a task deleted on one device and changed on the other says so in the banner, as the dialog does', async () => {
    const cases = [
      { mine: { summary: 'Water plants' }, theirs: null, banner: '“Water plants” was changed on this device and deleted on another one.', body: 'another device deleted it' },
      { mine: null, theirs: { summary: 'Pay rent' }, banner: '“Pay rent” was deleted on this device and changed on another one.', body: 'You deleted this task' },
    ];
    for (const c of cases) {
      const pair = conflictOf(c.mine, c.theirs);
      const { banner, dialog } = await openWith([pair]);
      expect(await banner.innerText()).toContain(c.banner);
      await banner.getByRole('button', { name: 'Choose versions' }).click();
      expect(await dialog.innerText()).toContain(c.body);
    }
  });

  it('three conflicts: the count leads, a refusal keeps the dialog usable, settling shows the next at once', async () => {
    const pairs = [
      conflictOf({ summary: 'One here' }, { summary: 'One there' }),
      conflictOf(null, { summary: 'Two there' }),
      conflictOf({ summary: 'Three here' }, null),
    ];
    const { page, banner, dialog, backend } = await openWith(pairs);
    expect(await banner.innerText()).toContain('3 tasks were changed on this device and another one.');
    await banner.getByRole('button', { name: 'Choose versions' }).click();
    const description = dialog.locator('[data-slot="dialog-description"]');
    await expect.poll(() => description.innerText()).toBe('3 tasks to look at. Pick which version of each change to keep.');

    await dialog.getByRole('button', { name: 'Keep this device’s version' }).waitFor();
    await dialog.getByRole('button', { name: 'Other device · all' }).click();
    const hold = backend.holdNext('resolve_conflict');
    await dialog.getByRole('button', { name: 'Keep the other version' }).click();
    await hold.arrived;
    for (const name of ['Keep the other version', 'This device · all', 'Decide later']) {
      expect(await dialog.getByRole('button', { name }).isDisabled()).toBe(true);
    }
    hold.fail('This conflict was already settled');
    await page.locator('[data-sonner-toast]', { hasText: 'This conflict was already settled' }).waitFor();
    await expect.poll(() => dialog.getByRole('button', { name: 'Keep the other version' }).isEnabled()).toBe(true);

    await dialog.getByRole('button', { name: 'Keep the other version' }).click();
    await expect.poll(() => description.innerText()).toBe('2 tasks to look at. One device deleted this task while the other changed it.');
    await dialog.getByText('You deleted this task on this device, but it was changed on another device in the meantime.').waitFor();
    await dialog.getByRole('button', { name: 'Keep the changed task' }).click();
    await dialog.getByText('You changed this task on this device, but another device deleted it in the meantime.').waitFor();
    await dialog.getByRole('button', { name: 'Restore my version' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(backend.callsOf('resolve_conflict').map((c) => c.args.resolution)).toEqual([
      { keep: 'theirs' },
      { keep: 'theirs' },
      { keep: 'theirs' },
      { keep: 'mine' },
    ]);
  });

  it('no compared field differs: the newer side is kept and the button says which', async () => {
    const pairs = [
      conflictOf({ sortOrder: 1, modified: LATE }, { sortOrder: 2, modified: EARLY }),
      conflictOf({ sortOrder: 1, modified: EARLY }, { sortOrder: 2, modified: LATE }),
    ];
    const { banner, dialog, backend } = await openWith(pairs);
    await banner.getByRole('button', { name: 'Choose versions' }).click();
    expect(await dialog.locator('[data-slot="conflict-row"]').count()).toBe(0);
    await dialog.getByRole('button', { name: 'Keep this device’s version' }).click();
    await dialog.getByRole('button', { name: 'Keep the other version' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(backend.callsOf('resolve_conflict').map((c) => c.args.resolution)).toEqual([{ keep: 'mine' }, { keep: 'theirs' }]);
  });
});
