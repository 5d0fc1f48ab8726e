// The real program's page figures taken the same way in Chromium (bench/page-probe.js in the page,
// the keys through Playwright): a step by key to the detail pane drawn, End, a key typed into the
// search filter to the list drawn, a click opening a task, and a held key's repeats against the
// frames (what bench/program_page.mjs measures in WebKitGTK).
import { readFileSync } from 'node:fs';
import type { Page } from 'playwright-core';

const PROBE = readFileSync(new URL('../../bench/page-probe.js', import.meta.url), 'utf8');
const STEPS = 15;
const HOLD_MS = 3_000;
/** Chromium's own repeat rate for a held key (Playwright's presses are sent as fast as asked). */
const REPEAT_MS = 33;

interface ProbeResult {
  ms: number;
  rowMs?: number;
  frameMs?: number;
  scriptMs: number | null;
  error?: string;
}

/** The page's outcome as the probe timed it, `arm` (a script run in the page) set up before `act`. */
async function measured(page: Page, arm: string, act: () => Promise<void>): Promise<ProbeResult> {
  await page.evaluate(arm);
  await act();
  const handle = await page.waitForFunction(() => (window as unknown as { __benchProbe: { result: unknown } }).__benchProbe.result, null, {
    timeout: 30_000,
    polling: 50,
  });
  const result = (await handle.jsonValue()) as ProbeResult;
  if (result.error) throw new Error(result.error);
  return result;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
}

const FOLLOW = `const probe = window.__benchProbe; probe.arm('key', probe.detailFollows(probe.selected()?.id ?? null));`;

async function firstRowSelected(page: Page): Promise<void> {
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press('Escape');
  await measured(page, `window.__benchProbe.arm('key', window.__benchProbe.detailFollows(null));`, () => page.keyboard.press('Home'));
}

export interface ProbedFigures {
  step: number;
  stepMax: number;
  stepRow: number;
  stepFrame: number;
  stepScript: number;
  end: number;
  search: number;
  searchMax: number;
  open: number;
  heldRows: number;
  heldAfterRows: number;
}

/** The page's figures the probe takes; the page shows the view of all tasks. */
export async function probedFigures(page: Page): Promise<ProbedFigures> {
  await page.evaluate(PROBE);
  await firstRowSelected(page);
  const steps: number[] = [];
  const rows: number[] = [];
  const drawing: number[] = [];
  const script: number[] = [];
  for (let i = 0; i < STEPS; i += 1) {
    const answer = await measured(page, FOLLOW, () => page.keyboard.press('ArrowDown'));
    steps.push(answer.ms);
    rows.push(answer.rowMs ?? answer.ms);
    drawing.push(answer.frameMs ?? 0);
    script.push(answer.scriptMs ?? 0);
  }
  const end = await measured(page, FOLLOW, () => page.keyboard.press('End'));

  await page.getByRole('searchbox', { name: 'Search or filter' }).focus();
  const search: number[] = [];
  for (const letter of 'report') search.push((await measured(page, 'window.__benchProbe.armSearch();', () => page.keyboard.press(letter))).ms);
  await page.keyboard.press('Escape');

  const open: number[] = [];
  for (let i = 0; i < 5; i += 1) {
    await page.evaluate(() => {
      (document.activeElement as HTMLElement | null)?.blur();
      document.querySelector('[data-slot="task-listbox"]')!.scrollTop = 0;
    });
    await page.keyboard.press('Escape');
    const row = page.locator('[data-slot="task-listbox"] [role="option"] [data-slot="row-title"]').nth(i + 3);
    open.push((await measured(page, `window.__benchProbe.arm('pointer', window.__benchProbe.detailFollows(null));`, () => row.click())).ms);
  }

  // Down held: Playwright's presses after the first are repeats.
  await firstRowSelected(page);
  await page.evaluate('window.__benchProbe.recordFrames();');
  const pressed = Date.now();
  while (Date.now() - pressed < HOLD_MS) {
    await page.keyboard.down('ArrowDown');
    await new Promise((next) => setTimeout(next, REPEAT_MS));
  }
  await page.keyboard.up('ArrowDown');
  const released = Date.now();
  for (;;) {
    await new Promise((next) => setTimeout(next, 250));
    const changed = (await page.evaluate('window.__benchProbe.settledAt()')) as number;
    if (Date.now() - Math.max(changed, released) > 2_000) break;
  }
  const frames = (await page.evaluate('window.__benchProbe.stopFrames()')) as [number, number][];
  const before = frames.find((f) => f[0] >= pressed)?.[1] ?? 0;
  const atRelease = frames.find((f) => f[0] >= released)?.[1] ?? frames[frames.length - 1][1];
  return {
    step: median(steps),
    stepMax: Math.max(...steps),
    stepRow: median(rows),
    stepFrame: median(drawing),
    stepScript: median(script),
    end: end.ms,
    search: median(search),
    searchMax: Math.max(...search),
    open: median(open),
    heldRows: atRelease - before,
    heldAfterRows: frames[frames.length - 1][1] - atRelease,
  };
}
