// The page's start in Chromium under the program's policy, with the fake bridge: its root by window
// label, its theme before the first paint, the ready handshake, the fake bridge itself, the policy and the icon.
import { describe, expect, it } from 'vitest';
import { FakeBackend } from './harness/fake-backend';
import { makeFixture, SHARED } from './harness/fixture';
import { useBrowserSuite } from './harness/session';

const suite = useBrowserSuite();
const ENTRY = /^\/assets\/index-[\w-]+\.js$/;
const APP_CHUNK = /^\/assets\/App-[\w-]+\.js$/;
const QUICK_ADD_CHUNK = /^\/assets\/QuickAddWindow-[\w-]+\.js$/;

describe('roots by window label', () => {
  it.each([
    ['main', 'app', APP_CHUNK, QUICK_ADD_CHUNK],
    ['quick-add', 'quick-add', QUICK_ADD_CHUNK, APP_CHUNK],
  ])('label %s draws its root and never loads the other', async (label, root, wanted, unwanted) => {
    const backend = new FakeBackend(makeFixture());
    const { page, requests } = await suite.open({ backend, label });
    await page.locator(`[data-root="${root}"]`).waitFor({ state: 'attached' });
    expect(requests.some((p) => wanted.test(p))).toBe(true);
    expect(requests.some((p) => unwanted.test(p))).toBe(false);
  });
});

describe('theme before the first paint', () => {
  it.each([
    ['dark', 'light', true],
    ['light', 'dark', false],
    ['system', 'dark', true],
    ['system', 'light', false],
    ['purple', 'dark', false],
  ] as const)('stored %s with the system %s: dark is %s while the entry chunk is held back', async (stored, scheme, dark) => {
    const backend = new FakeBackend(makeFixture());
    const opened = await suite.open({ backend, storage: { 'quorvel-theme': stored }, colorScheme: scheme, navigate: false });
    const release = opened.holdRequests(ENTRY);
    await opened.goto();
    await expect.poll(() => opened.requests.some((p) => ENTRY.test(p))).toBe(true);
    expect(await opened.page.locator('#root > *').count()).toBe(0);
    expect(await opened.page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(dark);
    release();
    await opened.page.locator('[data-root="app"]').waitFor({ state: 'attached' });
  });

  it('a storage that throws leaves the first paint light', async () => {
    const backend = new FakeBackend(makeFixture());
    const opened = await suite.open({ backend, colorScheme: 'dark', navigate: false });
    await opened.page.addInitScript(() => {
      Object.defineProperty(window, 'localStorage', { get: () => { throw new DOMException('denied', 'SecurityError'); } });
    });
    const release = opened.holdRequests(ENTRY);
    await opened.goto();
    await expect.poll(() => opened.requests.some((p) => ENTRY.test(p))).toBe(true);
    expect(await opened.page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(false);
    release();
    await opened.page.locator('[data-root="app"]').waitFor({ state: 'attached' });
  });
});

describe('ready handshake', () => {
  it('sends window_ready exactly once when both the frame and the 60 ms timer fire', async () => {
    const backend = new FakeBackend(makeFixture());
    const { page } = await suite.open({ backend, clock: new Date('2026-06-10T10:00:00Z') });
    await page.locator('[data-root="app"]').waitFor({ state: 'attached' });
    await page.clock.runFor(500);
    await expect.poll(() => backend.callsOf('window_ready').length).toBe(1);
    await page.clock.runFor(500);
    expect(backend.callsOf('window_ready')).toEqual([{ command: 'window_ready', args: {}, label: 'main' }]);
  });
});

describe('the fake bridge', () => {
  it('rejects with the native text and records the exact arguments', async () => {
    const backend = new FakeBackend(makeFixture());
    const { page } = await suite.open({ backend });
    const rejection = await page.evaluate(
      (listId) => window.__QUORVEL__!.invoke('create_task', { listId, task: { summary: 'x' } }).catch((e: unknown) => e),
      SHARED,
    );
    expect(rejection).toBe('“Shared” is read-only');
    expect(backend.callsOf('create_task')[0]!.args).toStrictEqual({ listId: SHARED, task: { summary: 'x' } });
    const unknown = await page.evaluate(() => window.__QUORVEL__!.invoke('pair_start', {}).catch((e: unknown) => e));
    expect(unknown).toBe('Command pair_start not found');
  });

  it('delivers an event only to a subscribed window of its target', async () => {
    const backend = new FakeBackend(makeFixture());
    const main = await suite.open({ backend, label: 'main' });
    const quick = await suite.open({ backend, label: 'quick-add' });
    const listen = (event: string) =>
      `new Promise(async (resolve) => {
        window.__seen = [];
        window.addEventListener('quorvel-event', (e) => window.__seen.push(e.detail));
        resolve(await window.__QUORVEL__.listen(${JSON.stringify(event)}));
      })`;
    const mainId = await main.page.evaluate(listen('open-task'));
    await quick.page.evaluate(listen('open-task'));
    expect(await backend.emit('open-task', '/cal/inbox/</script>"\u2028.ics')).toBe(1);
    expect(await main.page.evaluate('window.__seen')).toEqual([{ event: 'open-task', payload: '/cal/inbox/</script>"\u2028.ics' }]);
    expect(await quick.page.evaluate('window.__seen')).toEqual([]);
    await main.page.evaluate((id) => window.__QUORVEL__!.unlisten(id as number), mainId);
    expect([...main.window.subscriptions.keys()]).not.toContain(mainId);
  });
});

describe('policy', () => {
  it('refuses every connection but the bridge and the read of the whole snapshot, and lets a data image load', async () => {
    const backend = new FakeBackend(makeFixture());
    const opened = await suite.open({ backend });
    opened.allowViolations = true;
    await opened.page.locator('[data-root="app"]').waitFor({ state: 'attached' });
    const fetched = await opened.page.evaluate(() =>
      fetch('/icon.svg').then(
        () => 'loaded',
        () => 'refused',
      ),
    );
    expect(fetched).toBe('refused');
    await expect.poll(() => opened.violations.some((v) => v.startsWith('connect-src'))).toBe(true);
    const read = await opened.page.evaluate(() => fetch('/data/snapshot.json').then((r) => r.json() as Promise<{ revision: number }>));
    expect(read.revision).toBe(backend.store.revision);
    const pixel =
      'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';
    const width = await opened.page.evaluate(
      (src) =>
        new Promise<number>((resolve) => {
          const img = new Image();
          img.onload = () => resolve(img.naturalWidth);
          img.onerror = () => resolve(-1);
          img.src = src;
        }),
      pixel,
    );
    expect(width).toBe(1);
  });
});

describe('page icon', () => {
  it('is drawn to its geometry', async () => {
    const backend = new FakeBackend(makeFixture());
    const { page } = await suite.open({ backend });
    const pixels = await page.evaluate(
      () =>
        new Promise<number[][]>((resolve, reject) => {
          const img = new Image();
          img.onload = () => {
            const canvas = document.createElement('canvas');
            canvas.width = canvas.height = 1024;
            const g = canvas.getContext('2d')!;
            g.drawImage(img, 0, 0, 1024, 1024);
            const at = (x: number, y: number) => [...g.getImageData(x, y, 1, 1).data];
            // outside the square; the gradient low on the right; on the check mark; on a bar; beside the bars
            resolve([at(30, 30), at(850, 700), at(432, 680), at(670, 688), at(600, 600)]);
          };
          img.onerror = reject;
          img.src = '/icon.svg';
        }),
    );
    const [outside, fill, check, bar, plain] = pixels;
    expect(outside![3]).toBe(0);
    // At (850, 700) the diagonal gradient from #4F8BFF to #2F4FE0 is 79% of the way; the sheen has faded.
    const expected = [0x4f, 0x8b, 0xff].map((start, i) => start + 0.79 * ([0x2f, 0x4f, 0xe0][i]! - start));
    fill!.slice(0, 3).forEach((c, i) => expect(Math.abs(c - expected[i]!)).toBeLessThan(8));
    expect(check).toEqual([255, 255, 255, 255]);
    expect(bar![0]).toBeGreaterThan(plain![0]! + 60);
  });
});
