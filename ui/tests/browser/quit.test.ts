// Quitting with Ctrl+Q waits for the edits under way (at most 2 s) before it asks the program to quit.
import { describe, expect, it } from 'vitest';
import { FakeBackend } from './harness/fake-backend';
import { makeTask, signedOutFixture, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();

describe('Ctrl+Q', () => {
  it('quits at once when nothing is under way, also from a field', async () => {
    const list = await openList(suite, { tasks: [makeTask({ summary: 'A', listId: WORK })], view: `list:${WORK}` });
    await list.page.getByRole('searchbox', { name: 'Search or filter' }).click();
    await list.page.keyboard.press('Control+q');
    await expect.poll(() => list.backend.callsOf('quit_app').length).toBe(1);
    expect(await list.page.evaluate(() => document.activeElement?.tagName)).toBe('BODY');
  });

  it('quits from the signed-out page too, also from its fields', async () => {
    const backend = new FakeBackend(signedOutFixture());
    const { page } = await suite.open({ backend });
    const frame = page.locator('[data-frame="sign-in"]');
    await frame.getByRole('heading', { name: 'Welcome to Quorvel' }).waitFor();
    await page.keyboard.press('Control+q');
    await expect.poll(() => backend.callsOf('quit_app').length).toBe(1);
  });

  it('waits for a held edit and quits after its answer', async () => {
    const list = await openList(suite, { tasks: [makeTask({ summary: 'A', listId: WORK })], view: `list:${WORK}`, paused: true });
    const { page, backend } = list;
    const hold = backend.holdNext('update_task');
    await list.row('A').click();
    await page.keyboard.press('Space');
    await hold.arrived;
    await page.keyboard.press('Control+q');
    await page.clock.runFor(1500);
    expect(backend.callsOf('quit_app')).toEqual([]);
    hold.release();
    await expect.poll(() => backend.callsOf('quit_app').length).toBe(1);
    expect(backend.calls.map((c) => c.command).filter((c) => c === 'update_task' || c === 'quit_app')).toEqual(['update_task', 'quit_app']);
  });

  it('quits after 2 s of page time when the answer never comes', async () => {
    const list = await openList(suite, { tasks: [makeTask({ summary: 'A', listId: WORK })], view: `list:${WORK}`, paused: true });
    const { page, backend } = list;
    const hold = backend.holdNext('update_task');
    await list.row('A').click();
    await page.keyboard.press('Space');
    await hold.arrived;
    await page.keyboard.press('Control+q');
    await page.clock.runFor(1990);
    expect(backend.callsOf('quit_app')).toEqual([]);
    await page.clock.runFor(20);
    await expect.poll(() => backend.callsOf('quit_app').length).toBe(1);
    hold.release();
  });
});
