// Figures of the built page at 10,000 tasks in Chromium with the fake bridge: the page's half of
// a "changes" event with one title changed, reading and applying the whole snapshot (as at start
// and after a gap), the keystrokes of a word typed into the search filter
// and into the detail pane's title, and scrolling the whole list (with what the page allocates per
// frame meanwhile and the engine's full collections over it, which make its long frames). Run by
// `npm run bench` (scripts/bench.sh), never by the test command.
//
// QUORVEL_BENCH_SNAPSHOT: a snapshot JSON file written by the program's own code (the bench's
// generator); without it the tasks are generated here. QUORVEL_BENCH_RESULTS: a folder that
// receives page.tsv ("key<TAB>value" lines); the figures are printed either way.
// QUORVEL_BENCH_TRACE: a folder that receives each measured action's Chromium trace (NAME.json,
// with the timeline's and V8's events: what the longest task did). QUORVEL_BENCH_HEAP: a folder
// that receives each measured action's allocations (NAME.heapprofile, run once more before under
// V8's sampling heap profiler, summed up on the output). QUORVEL_BENCH_ONLY=scroll: the
// scroll's figures alone (to compare changes to the rows run after run).
import { appendFileSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Changes, Snapshot, Task } from '../src/bridge/records';
import { FakeBackend } from '../tests/browser/harness/fake-backend';
import { defaultLists, makeFixture, makeTask, INBOX, WORK } from '../tests/browser/harness/fixture';
import { useBrowserSuite } from '../tests/browser/harness/session';
import { probedFigures } from './page-probe';
import { heapSampled, profiled } from './profile';
import { type TaskTimes, mainThreadTasks } from './trace';

const TASKS = 10_000;
const SNAPSHOT_REPEAT = 5;

const suite = useBrowserSuite();

function generatedSnapshot(): Snapshot {
  const tasks: Task[] = [];
  const day = Date.UTC(2026, 0, 1);
  for (let n = 0; n < TASKS; n += 1) {
    const parent = n % 10 === 9 ? tasks[n - 1] : undefined;
    tasks.push(
      makeTask({
        listId: parent?.listId ?? (n % 3 === 0 ? WORK : INBOX),
        summary: `Task ${n}: ${['call the plumber', 'write the report', 'buy groceries', 'review the pull request'][n % 4]}`,
        due: n % 4 === 0 ? new Date(day + (n % 90) * 86_400_000).toISOString().slice(0, 10) : null,
        priority: [0, 1, 5, 9][n % 4],
        categories: n % 5 === 0 ? ['home'] : [],
        parentUid: parent?.uid ?? null,
        status: n % 7 === 0 ? 'completed' : 'needs-action',
      }),
    );
  }
  return { revision: 1, account: makeFixture().account, lists: defaultLists(), tasks, lastSync: null, pending: 0, conflicts: [] };
}

function loadSnapshot(): Snapshot {
  const file = process.env.QUORVEL_BENCH_SNAPSHOT;
  return (file ? JSON.parse(readFileSync(file, 'utf8')) : generatedSnapshot()) as Snapshot;
}

const figures: [string, number][] = [];
function figure(key: string, value: number): void {
  figures.push([key, value]);
  console.log(`${key}\t${value.toFixed(3)}`);
}

/** JSON text in ASCII, as the program serves it: each character outside ASCII as a \u escape. */
function asciiJson(text: string): string {
  return text.replace(/[\u0080-\uffff]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/** Resolves after the page has drawn two more frames (what a change scheduled now shows in). */
function framesDrawn(page: Page): Promise<number> {
  return page.evaluate(
    () => new Promise<number>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())))),
  );
}

/**
 * Runs `action` under the browser's trace; answers the longest task of the page's main thread
 * meanwhile (wall time, and the most CPU time one task took: on a busy machine a task also waits
 * for a core). With QUORVEL_BENCH_PROFILE (a folder) the action runs once more under the CPU
 * profiler first, its profile written there as NAME.cpuprofile and summed up on the output.
 * `prepare` runs before, outside the trace; `undo` after the profiled run.
 */
async function tracedLongestTask(
  page: Page,
  name: string,
  action: (measured: boolean) => Promise<void>,
  undo: () => Promise<void> = async () => {},
  prepare: () => Promise<void> = async () => {},
): Promise<TaskTimes> {
  const profiles = process.env.QUORVEL_BENCH_PROFILE;
  const heaps = process.env.QUORVEL_BENCH_HEAP;
  await prepare();
  if (profiles) {
    await profiled(page, join(profiles, `${name}.cpuprofile`), () => action(false));
    await undo();
  }
  if (heaps) {
    await heapSampled(page, join(heaps, `${name}.heapprofile`), () => action(false));
    await undo();
  }
  const browser = page.context().browser()!;
  const traces = process.env.QUORVEL_BENCH_TRACE;
  const categories = traces ? ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'blink.user_timing'] : ['toplevel'];
  await browser.startTracing(page, { categories });
  await action(true);
  const trace = await browser.stopTracing();
  if (traces) writeFileSync(join(traces, `${name}.json`), trace);
  return mainThreadTasks(trace);
}

/** The word typed, a key at a time, into the search filter and the detail pane's title. */
const WORD = 'report';

/**
 * Types `word` into the focused field a key at a time, each keystroke traced by itself (until its
 * change is drawn): the median and the most of the longest task per keystroke, and the median and
 * the most CPU time of that task (on a busy machine the wall time mostly says how long it waited
 * for a core). The word stays typed.
 */
async function typedWord(page: Page, name: string, word: string): Promise<{ median: number; max: number; medianCpu: number; maxCpu: number }> {
  const longest: number[] = [];
  const cpu: number[] = [];
  for (const [i, key] of [...word].entries()) {
    const times = await tracedLongestTask(
      page,
      `${name}-${i + 1}`,
      async () => {
        await page.keyboard.type(key);
        await framesDrawn(page);
      },
      async () => {
        await page.keyboard.press('Backspace');
        await framesDrawn(page);
      },
    );
    longest.push(times.longest);
    cpu.push(times.longestCpu);
  }
  return { median: median(longest), max: Math.max(...longest), medianCpu: median(cpu), maxCpu: Math.max(...cpu) };
}

interface ScrollFrames {
  count: number;
  slow: number;
  longestGap: number;
  rows: number;
}

/** Scrolls the whole list, a screen per frame, top to bottom: the frames' count, slow ones, longest gap and the most rows drawn at once. */
function scrolledWhole(page: Page): Promise<ScrollFrames> {
  return page.evaluate(
    () =>
      new Promise<ScrollFrames>((resolve) => {
        const box = document.querySelector<HTMLElement>('[data-slot="task-listbox"]')!;
        box.scrollTop = 0;
        const gaps: number[] = [];
        let last = 0;
        let rows = 0;
        const step = (now: number) => {
          if (last) gaps.push(now - last);
          last = now;
          rows = Math.max(rows, box.querySelectorAll('[role="option"]').length);
          if (box.scrollTop + box.clientHeight >= box.scrollHeight - 1) {
            resolve({ count: gaps.length, slow: gaps.filter((g) => g > 25).length, longestGap: Math.max(...gaps), rows });
            return;
          }
          box.scrollTop += box.clientHeight;
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
  );
}

/** Frames of each run `scrollGarbage` measures: the engine reports its heap's growth in steps, so a short run reads too little. */
const GARBAGE_FRAMES = 150;

/**
 * What the page allocates per frame while the list scrolls a screen a frame, in kB: in the engine's
 * own heap (where laid-out rows, their styles and fragments live) and in the script's heap. From
 * three places in the list, each run starting right after a full collection; the medians.
 */
async function scrollGarbage(page: Page): Promise<{ engine: number; script: number }> {
  const session = await page.context().newCDPSession(page);
  await session.send('HeapProfiler.enable');
  const engine: number[] = [];
  const script: number[] = [];
  for (const at of [0.1, 0.4, 0.7]) {
    await page.evaluate(
      (at) =>
        new Promise((resolve) => {
          const box = document.querySelector<HTMLElement>('[data-slot="task-listbox"]')!;
          box.scrollTop = box.scrollHeight * at;
          requestAnimationFrame(() => requestAnimationFrame(resolve));
        }),
      at,
    );
    await session.send('HeapProfiler.collectGarbage');
    const before = await session.send('Runtime.getHeapUsage');
    await page.evaluate(
      (frames) =>
        new Promise((resolve) => {
          const box = document.querySelector<HTMLElement>('[data-slot="task-listbox"]')!;
          let left = frames;
          const step = () => {
            if (left-- === 0) return resolve(undefined);
            box.scrollTop += box.clientHeight;
            requestAnimationFrame(step);
          };
          requestAnimationFrame(step);
        }),
      GARBAGE_FRAMES,
    );
    const after = await session.send('Runtime.getHeapUsage');
    engine.push((after.embedderHeapUsedSize - before.embedderHeapUsedSize) / GARBAGE_FRAMES / 1000);
    script.push((after.usedSize - before.usedSize) / GARBAGE_FRAMES / 1000);
  }
  await session.detach();
  return { engine: median(engine), script: median(script) };
}

/** The engine's full (mark-compact) collections over one more scroll of the whole list, from its trace. */
interface TraceEvent {
  name: string;
  ph: string;
}

async function scrollCollections(page: Page): Promise<number> {
  const browser = page.context().browser()!;
  await browser.startTracing(page, { categories: ['disabled-by-default-v8.gc'] });
  await scrolledWhole(page);
  const parsed = JSON.parse((await browser.stopTracing()).toString('utf8')) as { traceEvents: TraceEvent[] } | TraceEvent[];
  const events = Array.isArray(parsed) ? parsed : parsed.traceEvents;
  return events.filter((e) => e.ph === 'X' && e.name === 'V8.GC_MARK_COMPACTOR').length;
}

it('measures the page at 10,000 tasks', async () => {
  const snapshot = loadSnapshot();
  const backend = new FakeBackend(
    makeFixture({ account: snapshot.account, lists: snapshot.lists, tasks: snapshot.tasks, conflicts: snapshot.conflicts, lastSync: snapshot.lastSync }),
  );
  const { page } = await suite.open({ backend, storage: { 'quorvel-view': JSON.stringify('all') } });
  await page.locator('[data-slot="task-listbox"] [role="option"]').first().waitFor({ timeout: 60_000 });
  figure('page.first_rows_ms', await page.evaluate(() => performance.now()));
  figure('page.tasks', snapshot.tasks.length);
  await framesDrawn(page);

  // The page's revision: the fake store's at start, then each delivery's.
  let revision = backend.store.revision;
  const byId = new Map(snapshot.tasks.map((t) => [t.id, t]));
  // The whole snapshot the page reads after a gap, served instead of the fake store's (made before
  // the traced part, so that the figures hold only the page's work and the transfer).
  let served = '';
  await page.route('**/data/snapshot.json', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', headers: { 'cache-control': 'no-store' }, body: served }),
  );
  // The read's text parsed: the page applies it in the continuation right after.
  await page.evaluate(() => {
    const w = window as unknown as { __benchParsed: number };
    const original = window.fetch.bind(window);
    window.fetch = async (...args: Parameters<typeof fetch>) => {
      const response = await original(...args);
      const json = response.json.bind(response);
      response.json = async () => {
        const value: unknown = await json();
        w.__benchParsed = performance.now();
        return value;
      };
      return response;
    };
  });

  /**
   * A newer revision with the title of the first row drawn changed, as after an edit elsewhere:
   * `whole` false, the "changes" event that carries it; true, a "changes" event that starts past
   * the page's revision (a gap), so that the page reads the whole snapshot with the change.
   */
  const measure = async (name: string, repeat: number, whole: boolean) => {
    const toStore: number[] = [];
    const toDrawn: number[] = [];
    let longestApply = 0;
    let longestApplyCpu = 0;
    const prepare = async () => {
      const row = await page.evaluate(() => {
        const w = window as unknown as { __benchRow: string };
        w.__benchRow = document.querySelector<HTMLElement>('[data-slot="task-listbox"] [role="option"]')!.dataset.taskId!;
        return w.__benchRow;
      });
      const from = whole ? revision + 1 : revision;
      revision = from + 1;
      const held = byId.get(row)!;
      const task: Task = { ...held, summary: `${revision} ${held.summary}` };
      if (whole) served = asciiJson(JSON.stringify({ ...snapshot, revision, tasks: snapshot.tasks.map((t) => (t.id === row ? task : t)) }));
      const changes: Changes = { from, to: revision, tasks: whole ? [] : [task], removed: [], lists: snapshot.lists, conflicts: snapshot.conflicts, account: snapshot.account, lastSync: snapshot.lastSync, pending: 0 };
      await page.evaluate((text) => ((window as unknown as { __benchText: string }).__benchText = text), JSON.stringify(changes));
      await framesDrawn(page);
    };
    for (let n = 1; n <= repeat; n += 1) {
      const longest = await tracedLongestTask(page, `${name}-${n}`, async (measured) => {
        const timing = await page.evaluate(
          ([rev, read]) =>
            new Promise<{ start: number; stored: number; drawn: number }>((resolve) => {
              const w = window as unknown as { __benchText: string; __benchRow: string; __benchParsed: number };
              const text = w.__benchText;
              let stored = 0;
              // The page's own listener came first: by this one the store holds the changes.
              const held = (e: Event) => {
                if ((e as CustomEvent<{ event: string }>).detail.event !== 'changes') return;
                stored = performance.now();
                window.removeEventListener('quorvel-event', held);
              };
              if (!read) window.addEventListener('quorvel-event', held);
              const start = performance.now();
              window.__QUORVEL__!.deliver('changes', text);
              // Drawn: the frame after the one whose row shows the new title.
              const title = () => document.querySelector(`[data-task-id="${CSS.escape(w.__benchRow)}"] [data-slot="row-title"]`)?.textContent ?? '';
              const wait = () => {
                if (title().startsWith(`${rev} `) || performance.now() - start > 10_000)
                  requestAnimationFrame((now) => resolve({ start, stored: read ? w.__benchParsed : stored, drawn: now }));
                else requestAnimationFrame(wait);
              };
              requestAnimationFrame(wait);
            }),
          [revision, whole] as const,
        );
        await framesDrawn(page);
        if (!measured) return;
        toStore.push(timing.stored - timing.start);
        toDrawn.push(timing.drawn - timing.start);
      }, prepare, prepare);
      longestApply = Math.max(longestApply, longest.longest);
      longestApplyCpu = Math.max(longestApplyCpu, longest.longestCpu);
    }
    return { toStore: median(toStore), drawn: median(toDrawn), longest: longestApply, longestCpu: longestApplyCpu };
  };
  if (process.env.QUORVEL_BENCH_ONLY !== 'scroll') {
    // A "changes" event: from the bridge's deliver call to the store holding it, then to the list drawn.
    const one = await measure('changes', SNAPSHOT_REPEAT, false);
    figure('page.changes.deliver_ms', one.toStore);
    figure('page.changes.drawn_ms', one.drawn);
    figure('page.changes.longest_task_ms', one.longest);
    figure('page.changes.longest_task_cpu_ms', one.longestCpu);
    // The floor beside it, as at start and after a gap: the whole snapshot read (from the deliver
    // call to its text parsed), applied and drawn.
    const all = await measure('snapshot', 3, true);
    figure('page.snapshot.read_ms', all.toStore);
    figure('page.snapshot.drawn_ms', all.drawn);
    figure('page.snapshot.longest_task_ms', all.longest);
    figure('page.snapshot.longest_task_cpu_ms', all.longestCpu);

    // A word typed into the search filter, each keystroke measured by itself.
    const search = page.getByRole('searchbox', { name: 'Search or filter' });
    await search.focus();
    const typed = await typedWord(page, 'search', WORD);
    figure('page.search.longest_task_ms', typed.median);
    figure('page.search.longest_task_max_ms', typed.max);
    figure('page.search.longest_task_cpu_ms', typed.medianCpu);
    figure('page.search.longest_task_cpu_max_ms', typed.maxCpu);
    await page.keyboard.press('Escape');
    await framesDrawn(page);

    // The same word typed into the detail pane's title field, the first row's task open beside the list.
    await page.locator('[data-slot="task-listbox"] [role="option"]').first().click();
    const title = page.getByRole('textbox', { name: 'Title' });
    await title.waitFor();
    await title.focus();
    await page.keyboard.press('End');
    await framesDrawn(page);
    const titled = await typedWord(page, 'title', WORD);
    figure('page.title.longest_task_ms', titled.median);
    figure('page.title.longest_task_max_ms', titled.max);
    figure('page.title.longest_task_cpu_ms', titled.medianCpu);
    figure('page.title.longest_task_cpu_max_ms', titled.maxCpu);
    // Escape puts back the stored title and leaves the field; the second clears the selection.
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await framesDrawn(page);

    // What the real program's page figures measure, taken the same way here.
    const probed = await probedFigures(page);
    figure('page.step_ms', probed.step);
    figure('page.step_max_ms', probed.stepMax);
    figure('page.step_row_ms', probed.stepRow);
    figure('page.step_frame_ms', probed.stepFrame);
    figure('page.step_script_ms', probed.stepScript);
    figure('page.end_ms', probed.end);
    figure('page.search_ms', probed.search);
    figure('page.search_max_ms', probed.searchMax);
    figure('page.open_ms', probed.open);
    figure('page.held_rows', probed.heldRows);
    figure('page.held_after_rows', probed.heldAfterRows);
    await page.keyboard.press('Escape');
    await framesDrawn(page);
  }

  // Scrolling the whole list, a screen per frame, top to bottom.
  let frames: ScrollFrames = { count: 0, slow: 0, longestGap: 0, rows: 0 };
  const scrolled = await tracedLongestTask(page, 'scroll', async () => {
    frames = await scrolledWhole(page);
  });
  figure('page.scroll.longest_task_ms', scrolled.longest);
  figure('page.scroll.longest_task_cpu_ms', scrolled.longestCpu);
  figure('page.scroll.frames', frames.count);
  figure('page.scroll.slow_frames', frames.slow);
  figure('page.scroll.longest_frame_gap_ms', frames.longestGap);
  figure('page.rows_drawn', frames.rows);
  // What feeds the long frames of a scroll: the engine's full collections, and the garbage of
  // each frame they collect.
  const garbage = await scrollGarbage(page);
  figure('page.scroll.engine_kb_per_frame', garbage.engine);
  figure('page.scroll.script_kb_per_frame', garbage.script);
  figure('page.scroll.full_collections', await scrollCollections(page));

  const results = process.env.QUORVEL_BENCH_RESULTS;
  if (results) appendFileSync(join(results, 'page.tsv'), figures.map(([k, v]) => `${k}\t${v}\n`).join(''));
}, 600_000);
