// The main window's root in Chromium with the fake bridge: start-up order, the failure screen, the
// context menu, the frame on wide and narrow windows, and the sign-in banner.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { FakeBackend } from './harness/fake-backend';
import { ArgReader } from './harness/args';
import { INBOX, makeFixture, makeStatus, makeTask, signedOutFixture } from './harness/fixture';
import { useBrowserSuite } from './harness/session';

const suite = useBrowserSuite();

const indexOf = (backend: FakeBackend, command: string) => backend.calls.findIndex((c) => c.command === command);

/** Lets the page finish what its last answers started. */
const settle = (page: Page) => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe('start-up', () => {
  it('signed in: the snapshot read once at its path, window_ready once, then sync_now; the first list drawn is marked once', async () => {
    const backend = new FakeBackend(makeFixture());
    const { page, requests } = await suite.open({ backend });
    await page.locator('[data-frame="layout"]').waitFor();
    await expect.poll(() => backend.callsOf('sync_now').length).toBe(1);
    const marks = () => page.evaluate(() => performance.getEntriesByName('quorvel-first-snapshot-drawn', 'mark').length);
    await expect.poll(marks).toBe(1);
    // The one get_snapshot the fake backend saw is the read of the served path, not the command.
    expect(backend.callsOf('get_snapshot')).toHaveLength(1);
    expect(requests.filter((path) => path === '/data/snapshot.json')).toHaveLength(1);
    expect(backend.callsOf('window_ready')).toHaveLength(1);
    expect(indexOf(backend, 'window_ready')).toBeLessThan(indexOf(backend, 'sync_now'));
  });

  it("the snapshot is read while the window's screens still load", async () => {
    const backend = new FakeBackend(makeFixture({ tasks: [makeTask({ summary: 'First row' })] }));
    const opened = await suite.open({ backend, storage: { 'quorvel-view': JSON.stringify('all') }, navigate: false });
    const release = opened.holdRequests(/\/assets\/App-[^/]*\.js$/);
    await opened.goto();
    await expect.poll(() => opened.requests.includes('/data/snapshot.json')).toBe(true);
    // The chunk is asked for after the snapshot (once its styles are in), so its request may come later.
    await expect.poll(() => opened.requests.some((path) => /\/assets\/App-[^/]*\.js$/.test(path))).toBe(true);
    release();
    await opened.page.getByText('First row').waitFor();
    expect(opened.requests.filter((path) => path === '/data/snapshot.json')).toHaveLength(1);
  });

  it('signed out: the sign-in screen, and no synchronisation', async () => {
    const backend = new FakeBackend(signedOutFixture());
    const { page } = await suite.open({ backend });
    await page.locator('[data-frame="sign-in"]').waitFor();
    await expect.poll(() => backend.callsOf('window_ready').length).toBe(1);
    await settle(page);
    expect(backend.callsOf('sync_now')).toEqual([]);
    expect(await page.locator('[data-frame="layout"]').count()).toBe(0);
  });

  it("a failed snapshot read shows the command's text alone, centred in the error colour, and the window is still made ready", async () => {
    const backend = new FakeBackend(makeFixture());
    // The served path fails, and so does the command the page falls back to.
    backend.failNext('get_snapshot', 'The task cache could not be read (served)');
    backend.failNext('get_snapshot', 'The task cache could not be read');
    const { page } = await suite.open({ backend });
    const failure = page.locator('[data-frame="init-failure"]');
    await failure.waitFor();
    expect(await page.locator('[data-root="app"]').innerText()).toBe('The task cache could not be read');
    expect(await page.locator('[data-place]').count()).toBe(0);
    await expect.poll(() => backend.callsOf('window_ready').length).toBe(1);
    const look = await failure.locator('p').evaluate((p) => {
      const probe = document.createElement('span');
      probe.style.color = 'var(--destructive)';
      document.body.append(probe);
      const box = p.getBoundingClientRect();
      return {
        color: getComputedStyle(p).color,
        error: getComputedStyle(probe).color,
        dx: box.left + box.width / 2 - window.innerWidth / 2,
        dy: box.top + box.height / 2 - window.innerHeight / 2,
      };
    });
    expect(look.color).toBe(look.error);
    expect(Math.abs(look.dx)).toBeLessThan(2);
    expect(Math.abs(look.dy)).toBeLessThan(2);
    await settle(page);
    expect(backend.callsOf('sync_now')).toEqual([]);
  });
});

describe('changes from the program', () => {
  it('a "changes" event draws what changed; one that starts past the page (an event missed) reads the whole snapshot', async () => {
    const kept = makeTask({ summary: 'Kept as it was' });
    const backend = new FakeBackend(makeFixture({ tasks: [kept] }));
    const { page, requests } = await suite.open({ backend, storage: { 'quorvel-view': JSON.stringify('all') } });
    const titles = page.locator('[data-slot="task-listbox"] [data-slot="row-title"]');
    await titles.first().waitFor();
    const reads = () => requests.filter((path) => path === '/data/snapshot.json').length;
    expect(reads()).toBe(1);

    // A task added in the quick-add window reaches the main window as changes.
    await backend.call('create_task', { listId: INBOX, task: { summary: 'Added elsewhere' } }, 'quick-add');
    await backend.settled();
    await expect.poll(() => titles.allInnerTexts()).toContain('Added elsewhere');
    expect(reads()).toBe(1);

    // A change whose event the page never got: the next event starts past the page's revision.
    backend.store.handlers.update_task!(new ArgReader('update_task', { id: kept.id, patch: { summary: 'Changed unseen' } }));
    backend.store.eventChanges();
    await backend.call('create_task', { listId: INBOX, task: { summary: 'After the gap' } }, 'quick-add');
    await backend.settled();
    await expect.poll(() => titles.allInnerTexts()).toEqual(expect.arrayContaining(['Added elsewhere', 'Changed unseen', 'After the gap']));
    expect(reads()).toBe(2);
  });
});

describe('context menu', () => {
  it('is refused outside text fields and offered in input and textarea', async () => {
    const backend = new FakeBackend(makeFixture());
    const { page } = await suite.open({ backend });
    await page.locator('[data-frame="layout"]').waitFor();
    await page.evaluate(() => {
      const seen: boolean[] = [];
      (window as unknown as { __menus: boolean[] }).__menus = seen;
      window.addEventListener('contextmenu', (e) => seen.push(e.defaultPrevented));
      for (const tag of ['input', 'textarea']) {
        const field = document.createElement(tag);
        field.id = `probe-${tag}`;
        field.style.cssText = 'position:fixed;top:10px;right:10px;width:80px;height:30px';
        if (tag === 'textarea') field.style.top = '60px';
        document.body.append(field);
      }
    });
    await page.locator('[data-frame="main"]').click({ button: 'right' });
    await page.locator('#probe-input').click({ button: 'right' });
    await page.locator('#probe-textarea').click({ button: 'right' });
    expect(await page.evaluate(() => (window as unknown as { __menus: boolean[] }).__menus)).toEqual([true, false, false]);
  });
});

describe('frame', () => {
  it.each([
    ['today', 'task-list'],
    ['plan', 'plan-view'],
    ['overview', 'overview'],
  ])('wide, view %s: the sidebar beside the main column with the %s place and the detail place', async (view, place) => {
    const backend = new FakeBackend(makeFixture());
    const { page } = await suite.open({ backend, storage: { 'quorvel-view': JSON.stringify(view) } });
    await page.locator('[data-frame="layout"]').waitFor();
    const sidebar = await page.locator('[data-frame="sidebar"]').boundingBox();
    const main = await page.locator('[data-frame="main"]').boundingBox();
    expect(sidebar).toMatchObject({ x: 0, width: 256 });
    expect(main!.x).toBe(256);
    expect(main!.width).toBe(1120 - 256);
    expect(await page.locator(`[data-frame="main"] [data-place="${place}"]`).count()).toBe(1);
    expect(await page.locator('[data-frame="main"] [data-place="detail"]').count()).toBe(1);
    expect(await page.locator('[data-frame="conflict-banner"]').count()).toBe(0);
    expect(await page.locator('[data-slot="settings-dialog"]').count()).toBe(0);
  });

  it('wide with the sidebar hidden, and narrow: the main column alone, no drawer', async () => {
    for (const options of [{ storage: { 'quorvel-sidebar': 'false' } }, { narrow: true }]) {
      const backend = new FakeBackend(makeFixture());
      const { page } = await suite.open({ backend, ...options });
      await page.locator('[data-frame="layout"]').waitFor();
      expect(await page.locator('[data-frame="sidebar"], [data-frame="drawer"]').count()).toBe(0);
      const main = await page.locator('[data-frame="main"]').boundingBox();
      expect(main).toMatchObject({ x: 0, width: page.viewportSize()!.width });
    }
  });
});

describe('sign-in banner', () => {
  it('shows while the password is refused; "Sign in" opens the settings dialog', async () => {
    const backend = new FakeBackend(makeFixture({ status: makeStatus({ state: 'auth-required' }) }));
    const { page } = await suite.open({ backend });
    const banner = page.locator('[data-frame="sign-in-banner"]');
    await banner.waitFor();
    expect(await banner.innerText()).toContain(
      'Your Baikal server rejected the saved password. Changes are kept until you sign in again.',
    );
    const button = banner.getByRole('button', { name: 'Sign in' });
    expect(await button.getAttribute('data-slot')).toBe('button');
    expect(await banner.locator('svg').count()).toBe(1);
    await button.click();
    await page.getByRole('dialog', { name: 'Settings' }).waitFor();
    await backend.emit('sync-status', makeStatus({ state: 'idle' }));
    await banner.waitFor({ state: 'detached' });
  });
});
