// The main window's start from the remembered first screen in Chromium with the fake bridge: the
// remembered rows drawn from their own part of the data while the whole snapshot is held, nothing
// counted or offered until it is in, and then the same window as a start without that part.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { FIRST_SCREEN_KEY } from '../../src/bridge/first-part';
import { DRAWN_SCREEN_ID, DRAWN_SCREEN_KEY } from '../../src/lib/drawn-screen';
import { FakeBackend } from './harness/fake-backend';
import { INBOX, makeFixture, makeTask } from './harness/fixture';
import { useBrowserSuite } from './harness/session';

const suite = useBrowserSuite();

// Overdue, so that the opened view ("today") draws a section heading with its count.
// The first row's title is partly in Cyrillic, which the page's font carries in a file of its own.
const tasks = Array.from({ length: 30 }, (_, n) =>
  makeTask({ uid: `row${n}`, listId: INBOX, summary: n === 0 ? 'Row 0 Задача' : `Row ${n}`, due: '2020-01-01' }),
);
const shown = tasks.slice(0, 3);
// A start on "today" that remembers those rows as its first screen.
const remembersShown = {
  'quorvel-view': JSON.stringify('today'),
  [FIRST_SCREEN_KEY]: JSON.stringify({ view: 'today', ids: shown.map((t) => t.id) }),
};

const subtitle = (page: Page) => page.locator('[data-slot="task-list-subtitle"]').innerText();
const inboxCount = (page: Page) => page.getByRole('navigation', { name: 'Views' }).locator('span.tabular-nums').count();
const sectionCounts = (page: Page) => page.locator('[data-slot="section-heading"] span.tabular-nums').count();
const layoutInert = (page: Page) => page.locator('[data-frame="layout"]').evaluate((e) => (e as HTMLElement).inert);

describe('the first screen from its own part of the data', () => {
  it('draws the remembered rows first, counts and offers nothing until the whole snapshot is in, then ends as without them', async () => {
    const backend = new FakeBackend(makeFixture({ tasks }));
    const opened = await suite.open({ backend, storage: remembersShown, navigate: false });
    const release = opened.holdRequests(/^\/data\/snapshot\.json$/);
    await opened.goto();
    const { page } = opened;
    await page.getByText('Row 2', { exact: true }).waitFor();
    const drawnMarks = () => page.evaluate(() => performance.getEntriesByName('quorvel-first-snapshot-drawn', 'mark').length);
    await expect.poll(drawnMarks).toBe(1);
    expect(await page.getByText('Row 3', { exact: true }).count()).toBe(0);
    expect(await subtitle(page)).not.toMatch(/task/);
    expect(await inboxCount(page)).toBe(0);
    expect(await sectionCounts(page)).toBe(0);
    expect(await layoutInert(page)).toBe(true);
    // A shortcut typed now does nothing: Ctrl+K would open the palette.
    await page.keyboard.press('Control+k');
    expect(await page.getByRole('dialog').count()).toBe(0);
    expect(backend.callsOf('sync_now')).toEqual([]);

    release();
    await page.getByText('Row 29', { exact: true }).waitFor();
    await expect.poll(() => layoutInert(page)).toBe(false);
    expect(await subtitle(page)).toMatch(/ · 30 tasks$/);
    expect(await inboxCount(page)).toBeGreaterThan(0);
    expect(await sectionCounts(page)).toBeGreaterThan(0);
    expect(await drawnMarks()).toBe(1);
    // The whole list, settled, is remembered for the next start.
    const remembered = () => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null') as { ids: string[] } | null, FIRST_SCREEN_KEY);
    await expect.poll(async () => (await remembered())?.ids.length).toBe(30);
  });

  it('reads the whole snapshot only once the remembered screen is painted', async () => {
    const backend = new FakeBackend(makeFixture({ tasks }));
    const opened = await suite.open({ backend, storage: remembersShown, navigate: false });
    const release = opened.holdRequests(/^\/data\/first\.json$/);
    await opened.goto();
    const { page, requests } = opened;
    // The store has started and waits for the part: a whole snapshot asked with the part would be
    // on its way by now.
    await expect.poll(() => backend.callsOf('get_status').length).toBe(1);
    expect(requests).toContain('/data/first.json');
    expect(requests).not.toContain('/data/snapshot.json');

    release();
    await page.getByText('Row 2', { exact: true }).waitFor();
    await page.getByText('Row 29', { exact: true }).waitFor();
    expect(requests.filter((path) => path === '/data/snapshot.json')).toHaveLength(1);
    expect(requests.indexOf('/data/snapshot.json')).toBeGreaterThan(requests.indexOf('/data/first.json'));
  });

  it('puts the screen drawn at the start before up at once, over the page and taking no input, until React draws', async () => {
    const backend = new FakeBackend(makeFixture({ tasks }));
    // All the rows remembered: the settled list remembers the same, and the drawing is kept for them.
    const storage = { ...remembersShown, [FIRST_SCREEN_KEY]: JSON.stringify({ view: 'today', ids: tasks.map((t) => t.id) }) };
    const opened = await suite.open({ backend, storage });
    const { page } = opened;
    await expect.poll(() => page.evaluate((key) => localStorage.getItem(key) !== null, DRAWN_SCREEN_KEY)).toBe(true);
    const readyCalls = backend.callsOf('window_ready').length;

    // The next start, with React's and the screens' code held back: only the kept drawing can show the rows.
    const release = opened.holdRequests(/^\/assets\/(App|root)-/);
    const releaseWhole = opened.holdRequests(/^\/data\/snapshot\.json$/);
    // When the drawing is first laid out (the entry asks for its box once it is in), by the page's clock.
    await page.addInitScript((id: string) => {
      const box = Element.prototype.getBoundingClientRect;
      Element.prototype.getBoundingClientRect = function (this: Element) {
        const seen = window as unknown as { drawingLaidOutAt?: number };
        if (seen.drawingLaidOutAt === undefined && document.getElementById(id)) seen.drawingLaidOutAt = performance.now();
        return box.call(this);
      };
    }, DRAWN_SCREEN_ID);
    await page.reload({ waitUntil: 'commit' });
    const layer = page.locator(`#${DRAWN_SCREEN_ID}`);
    await layer.getByText('Row 1', { exact: true }).waitFor();
    // Only the rows in sight were kept (by title, "Row 9" is the last): the rest of the list is an
    // empty block of their height.
    expect(await layer.getByText('Row 9', { exact: true }).count()).toBe(0);
    const drawnMarks = () => page.evaluate(() => performance.getEntriesByName('quorvel-first-snapshot-drawn', 'mark').length);
    await expect.poll(drawnMarks).toBe(1);
    await expect.poll(() => backend.callsOf('window_ready').length).toBe(readyCalls + 1);
    expect(await page.locator('#root').innerHTML()).toBe('');
    // The font's files for the drawing's characters, Cyrillic among them, were asked for before its
    // first layout: laid out while they were still coming, it would be laid out in stand-in faces.
    const facesAskedBeforeLayout = await page.evaluate(() => {
      const laidOut = (window as unknown as { drawingLaidOutAt?: number }).drawingLaidOutAt;
      const faces = performance.getEntriesByType('resource').filter((e) => /\/assets\/inter-(latin|cyrillic)-wght/.test(e.name));
      return laidOut === undefined ? null : faces.map((e) => [e.name.replace(/.*\/inter-|-wght.*/g, ''), e.startTime < laidOut]);
    });
    expect(Object.fromEntries(facesAskedBeforeLayout ?? [])).toEqual({ latin: true, cyrillic: true });
    await page.getByText('Row 1', { exact: true }).click({ force: true });
    await page.keyboard.press('Control+k');
    await page.mouse.move(0, 0);
    // The synchronisation state is the moment's, not the drawing's: kept in place, not shown.
    const indicator = page.locator('[data-slot="sync-indicator"]');
    expect(await layer.locator('[data-slot="sync-indicator"]').evaluate((e) => getComputedStyle(e).visibility)).toBe('hidden');
    const drawn = await page.screenshot({ mask: [indicator] });

    // React draws the same part: the window looks the same, pixel for pixel, once the drawing is down.
    release();
    await expect.poll(() => layer.count()).toBe(0);
    await page.locator('#root').getByText('Row 2', { exact: true }).waitFor();
    expect((await page.screenshot({ mask: [indicator] })).equals(drawn)).toBe(true);
    // That code was not even asked for before the drawing was painted: its parsing holds up no frame.
    const askedBeforePaint = await page.evaluate(() => {
      const painted = performance.getEntriesByName('quorvel-first-snapshot-drawn', 'mark')[0]!.startTime;
      const code = performance.getEntriesByType('resource').filter((e) => /\/assets\/(App|root)-/.test(e.name));
      return code.length === 0 ? null : code.some((e) => e.startTime < painted);
    });
    expect(askedBeforePaint).toBe(false);

    releaseWhole();
    await page.locator('#root').getByText('Row 29', { exact: true }).waitFor();
    expect(await page.getByRole('dialog').count()).toBe(0);
    expect(await page.locator('[aria-selected="true"]').count()).toBe(0);
    expect(await drawnMarks()).toBe(1);
    expect(backend.callsOf('window_ready')).toHaveLength(readyCalls + 1);
  });

  it.each([
    ['the part cannot be read', { view: 'all', ids: shown.map((t) => t.id) }, true],
    ['it was remembered for another view', { view: 'upcoming', ids: shown.map((t) => t.id) }, false],
  ])('starts as without a first part when %s', async (_name, screen, fails) => {
    const backend = new FakeBackend(makeFixture({ tasks }));
    if (fails) backend.failNext('get_snapshot', 'not now');
    const storage = { 'quorvel-view': JSON.stringify('all'), [FIRST_SCREEN_KEY]: JSON.stringify(screen) };
    const { page, requests } = await suite.open({ backend, storage });
    await page.getByText('Row 29', { exact: true }).waitFor();
    expect(await subtitle(page)).toBe('30 tasks');
    expect(requests.filter((path) => path === '/data/snapshot.json')).toHaveLength(1);
  });
});
