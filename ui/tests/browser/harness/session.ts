// One Chromium per test file and one fresh context per page: Debian's /usr/bin/chromium driven by
// playwright-core (nothing is ever downloaded), the program's policy, the fake bridge, no network
// but the static server (and the whole snapshot, which the fake backend serves at the program's
// path), and no policy violation allowed unless a test says so.
import { afterAll, afterEach, beforeAll, expect, inject } from 'vitest';
import { chromium, type Browser, type BrowserContext, type Page, type Route } from 'playwright-core';
import { FIRST_PART_PATH } from '../../../src/bridge/first-part';
import { LISTS_PATH } from '../../../src/bridge/lists-read';
import type { Snapshot } from '../../../src/bridge/records';
import { SNAPSHOT_PATH } from '../../../src/bridge/snapshot-read';
import { attachFakeBridge } from './fake-bridge';
import type { FakeBackend, FakeWindow } from './fake-backend';

export const CHROMIUM = process.env.QUORVEL_CHROMIUM ?? '/usr/bin/chromium';

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// How long one wait on the page (a locator's waitFor, a click) may take: just under the suite's limit
// for a whole test (vitest.config.ts), instead of Playwright's 30 s. A guard against a hang, not a
// measure of speed: on a busy machine the page can take far longer than on an idle one to draw a
// row; a wait that fails still names what it waited for.
const WAIT_LIMIT_MS = 110_000;

export const WIDE = { width: 1120, height: 740 };
export const NARROW = { width: 700, height: 740 };

export interface OpenOptions {
  backend: FakeBackend;
  /** The window label the fake bridge gives; "main" unless said. */
  label?: string;
  /** Local-storage entries written before the page's first script (once per page). */
  storage?: Record<string, string>;
  /** Installs the page clock at this time before navigation (for tests of dates and timers). */
  clock?: Date | number;
  narrow?: boolean;
  colorScheme?: 'light' | 'dark';
  /** Navigate right away (default true); false lets the test hold requests first, then call `goto`. */
  navigate?: boolean;
}

export interface OpenPage {
  page: Page;
  context: BrowserContext;
  window: FakeWindow;
  /** Paths of every request the page made, in order. */
  requests: string[];
  /** Policy violations the page reported ("directive: blocked URI"). */
  violations: string[];
  /** Uncaught errors of the page. */
  errors: string[];
  /** Set when a test expects violations; otherwise any violation fails the test. */
  allowViolations: boolean;
  /** Keeps back requests whose path matches until the returned function is called. */
  holdRequests(pattern: RegExp): () => void;
  goto(): Promise<void>;
}

export interface BrowserSuite {
  readonly baseUrl: string;
  open(options: OpenOptions): Promise<OpenPage>;
}

/**
 * The snapshot as the program serves it, whole or (`withTasks` false) with its tasks left out as
 * the quick-add window reads it: the fake backend's get_snapshot (recorded, and answered, held or
 * refused as a test scripts that command); a refusal is a server error whose body is its text.
 */
async function serveSnapshot(route: Route, backend: FakeBackend, label: string, withTasks = true): Promise<void> {
  if (route.request().method() !== 'GET') return route.fulfill({ status: 405 });
  try {
    const snapshot = await backend.call('get_snapshot', {}, label);
    const body = JSON.stringify(withTasks ? snapshot : { ...(snapshot as object), tasks: [] });
    return await route.fulfill({ status: 200, contentType: 'application/json', headers: { 'cache-control': 'no-store' }, body });
  } catch (error) {
    return route.fulfill({ status: 500, contentType: 'text/plain', body: error instanceof Error ? error.message : String(error) });
  }
}

/**
 * The first screen's part as the program serves it: the fake backend's get_snapshot (as above)
 * with only the tasks of the query's ids and their subtasks in the same list.
 */
async function serveFirstPart(route: Route, backend: FakeBackend, label: string): Promise<void> {
  const search = new URL(route.request().url()).search;
  if (route.request().method() !== 'GET' || !search.startsWith('?ids=')) return route.fulfill({ status: 405 });
  const ids = new Set(search.slice('?ids='.length).split(',').map(decodeURIComponent));
  try {
    const snapshot = (await backend.call('get_snapshot', {}, label)) as Snapshot;
    const asked = snapshot.tasks.filter((t) => ids.has(t.id));
    const parents = new Set(asked.map((t) => `${t.listId}\u0000${t.uid}`));
    const tasks = snapshot.tasks.filter((t) => ids.has(t.id) || (t.parentUid !== null && parents.has(`${t.listId}\u0000${t.parentUid}`)));
    return await route.fulfill({ status: 200, contentType: 'application/json', headers: { 'cache-control': 'no-store' }, body: JSON.stringify({ ...snapshot, tasks }) });
  } catch (error) {
    return route.fulfill({ status: 500, contentType: 'text/plain', body: error instanceof Error ? error.message : String(error) });
  }
}

/** Launches Chromium for the file's tests and closes every page after each test. */
export function useBrowserSuite(): BrowserSuite {
  let browser: Browser | undefined;
  const opened: OpenPage[] = [];
  const baseUrl = inject('baseUrl');

  beforeAll(async () => {
    browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true });
  });
  afterAll(async () => {
    await browser?.close();
  });
  afterEach(async () => {
    const pages = opened.splice(0);
    await Promise.all(pages.map((p) => p.context.close()));
    for (const p of pages) {
      expect(p.errors, 'uncaught page errors').toEqual([]);
      if (!p.allowViolations) expect(p.violations, 'content security policy violations').toEqual([]);
    }
  });

  async function open(options: OpenOptions): Promise<OpenPage> {
    if (!browser) throw new Error('the browser suite has not started');
    const context = await browser.newContext({
      viewport: options.narrow ? NARROW : WIDE,
      timezoneId: 'Europe/Berlin',
      locale: 'en-US',
      reducedMotion: 'reduce',
      colorScheme: options.colorScheme ?? 'light',
      serviceWorkers: 'block',
    });
    context.setDefaultTimeout(WAIT_LIMIT_MS);
    const holds: { pattern: RegExp; wait: Promise<void> }[] = [];
    // Nothing leaves the machine: every request but the static server's is refused.
    await context.route('**/*', async (route: Route) => {
      const url = new URL(route.request().url());
      if (url.origin !== baseUrl) return route.abort('blockedbyclient');
      for (const hold of holds) if (hold.pattern.test(url.pathname)) await hold.wait;
      if (url.pathname === SNAPSHOT_PATH) return serveSnapshot(route, options.backend, options.label ?? 'main');
      if (url.pathname === LISTS_PATH) return serveSnapshot(route, options.backend, options.label ?? 'main', false);
      if (url.pathname === FIRST_PART_PATH) return serveFirstPart(route, options.backend, options.label ?? 'main');
      return route.continue();
    });
    const page = await context.newPage();
    const result: OpenPage = {
      page,
      context,
      window: undefined as unknown as FakeWindow,
      requests: [],
      violations: [],
      errors: [],
      allowViolations: false,
      holdRequests(pattern) {
        let release!: () => void;
        holds.push({ pattern, wait: new Promise<void>((resolve) => (release = resolve)) });
        return release;
      },
      async goto() {
        await page.goto(baseUrl, { waitUntil: 'commit' });
      },
    };
    opened.push(result);
    page.on('request', (request) => result.requests.push(new URL(request.url()).pathname));
    page.on('pageerror', (error) => result.errors.push(error.message));
    await page.exposeBinding('__qvViolation', (_source, text: string) => result.violations.push(text));
    await page.addInitScript(() => {
      document.addEventListener('securitypolicyviolation', (e) => {
        const report = (window as unknown as { __qvViolation(text: string): void }).__qvViolation;
        report(`${e.effectiveDirective}: ${e.blockedURI}`);
      });
    });
    if (options.storage) {
      await page.addInitScript((entries: Record<string, string>) => {
        if (sessionStorage.getItem('__qv_seeded')) return;
        sessionStorage.setItem('__qv_seeded', '1');
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, options.storage);
    }
    result.window = await attachFakeBridge(page, options.backend, options.label ?? 'main');
    if (options.clock !== undefined) await page.clock.install({ time: options.clock });
    if (options.navigate !== false) await result.goto();
    return result;
  }

  return { baseUrl, open };
}
