// Figures of the built page at 10,000 tasks in Chromium with the fake bridge: the page's half of
// the snapshot event, applying a new snapshot, the keystrokes of a word typed into the search filter
// and into the detail pane's title, and scrolling the whole list. Run by `npm run bench`
// (scripts/bench.sh), never by the test command.
//
// QUORVEL_BENCH_SNAPSHOT: a snapshot JSON file written by the program's own code (the bench's
// generator); without it the tasks are generated here. QUORVEL_BENCH_RESULTS: a folder that
// receives page.tsv ("key<TAB>value" lines); the figures are printed either way.
// QUORVEL_BENCH_TRACE: a folder that receives each measured action's Chromium trace (NAME.json,
// with the timeline's and V8's events: what the longest task did).
import { appendFileSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Snapshot, Task } from '../src/bridge/records';
import { FakeBackend } from '../tests/browser/harness/fake-backend';
import { defaultLists, makeFixture, makeTask, INBOX, WORK } from '../tests/browser/harness/fixture';
import { useBrowserSuite } from '../tests/browser/harness/session';
import { profiled } from './profile';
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

/** The size from which the shell delivers an event in chunks, and the size of each (desktop/webview/bridge/event_chunks.hpp). */
const CHUNK_BYTES = 256 * 1024;

/**
 * The snapshot's deliver calls as the shell makes them: [key, head, arrays...] when it travels in
 * chunks, [text] when whole. Cut by the shell's own code beside the snapshot file
 * (NAME-chunks.json, written by quorvel-bench-app); a generated snapshot is cut here by the same
 * rule (elements of "tasks" gathered until their text reaches the size).
 */
function shellCalls(snapshot: Snapshot, file: string | undefined): string[] {
  if (file) return JSON.parse(readFileSync(file.replace(/\.json$/, '-chunks.json'), 'utf8')) as string[];
  const text = JSON.stringify(snapshot);
  if (text.length <= CHUNK_BYTES) return [text];
  const arrays: string[] = [];
  let elements: string[] = [];
  let size = -1;
  for (const task of snapshot.tasks) {
    const element = JSON.stringify(task);
    elements.push(element);
    size += element.length + 1;
    if (size >= CHUNK_BYTES) {
      arrays.push(`[${elements.join(',')}]`);
      elements = [];
      size = -1;
    }
  }
  if (elements.length > 0) arrays.push(`[${elements.join(',')}]`);
  return ['tasks', JSON.stringify({ ...snapshot, tasks: [] }), ...arrays];
}

function loadSnapshot(): { snapshot: Snapshot; calls: string[] } {
  const file = process.env.QUORVEL_BENCH_SNAPSHOT;
  const snapshot = (file ? JSON.parse(readFileSync(file, 'utf8')) : generatedSnapshot()) as Snapshot;
  return { snapshot, calls: shellCalls(snapshot, file) };
}

/** The calls for a newer revision, with `prefix` put before the title of the task `id`. */
function changedCalls(calls: string[], revision: number, id: string, prefix: string): string[] {
  const next = [...calls];
  const headAt = next.length === 1 ? 0 : 1;
  next[headAt] = next[headAt].replace(/"revision":\d+/, `"revision":${revision}`);
  const marker = `"id":${JSON.stringify(id)}`;
  const firstTasks = next.length === 1 ? 0 : 2;
  const at = next.findIndex((text, i) => i >= firstTasks && text.includes(marker));
  const text = next[at];
  const summary = text.indexOf('"summary":"', text.indexOf(marker)) + '"summary":"'.length;
  next[at] = `${text.slice(0, summary)}${prefix}${text.slice(summary)}`;
  return next;
}

/** The calls with `prefix` put before the first title of every chunk of tasks (none when whole). */
function everyChunkChanged(calls: string[], prefix: string): string[] {
  if (calls.length <= 2) return calls;
  return calls.map((text, i) => {
    if (i < 2) return text;
    const summary = text.indexOf('"summary":"');
    return summary < 0 ? text : `${text.slice(0, summary + 11)}${prefix}${text.slice(summary + 11)}`;
  });
}

const figures: [string, number][] = [];
function figure(key: string, value: number): void {
  figures.push([key, value]);
  console.log(`${key}\t${value.toFixed(3)}`);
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
  await prepare();
  if (profiles) {
    await profiled(page, join(profiles, `${name}.cpuprofile`), () => action(false));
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

it('measures the page at 10,000 tasks', async () => {
  const { snapshot, calls } = loadSnapshot();
  const backend = new FakeBackend(
    makeFixture({ account: snapshot.account, lists: snapshot.lists, tasks: snapshot.tasks, conflicts: snapshot.conflicts, lastSync: snapshot.lastSync }),
  );
  const { page } = await suite.open({ backend, storage: { 'quorvel-view': JSON.stringify('all') } });
  await page.locator('[data-slot="task-listbox"] [role="option"]').first().waitFor({ timeout: 60_000 });
  figure('page.first_rows_ms', await page.evaluate(() => performance.now()));
  figure('page.tasks', snapshot.tasks.length);
  figure('page.snapshot.calls', calls.length === 1 ? 1 : calls.length - 1);
  await framesDrawn(page);

  // The snapshot event's page half: from the bridge's first deliver call (the payload as text, as
  // the shell hands it over, in chunks when it is large) to the store holding it, then to the list
  // drawn with it. Each snapshot is a newer revision with the title of the first row drawn changed,
  // as after an edit elsewhere; with `everyChunk`, also a title in each of the other chunks, as
  // after changes all over the list (the page then has to parse every chunk again).
  let revision = snapshot.revision;
  const measureSnapshots = async (name: string, repeat: number, everyChunk: boolean) => {
    const deliver: number[] = [];
    const toDrawn: number[] = [];
    let longestApply = 0;
    let longestApplyCpu = 0;
    // Made before the traced part, so that it holds only the page's work (the shell hands over the
    // finished texts).
    const nextSnapshot = async () => {
      revision += 1;
      const row = await page.evaluate(() => {
        const w = window as unknown as { __benchRow: string };
        w.__benchRow = document.querySelector<HTMLElement>('[data-slot="task-listbox"] [role="option"]')!.dataset.taskId!;
        return w.__benchRow;
      });
      // The row's own change last, so that its title starts with the revision.
      const next = changedCalls(everyChunk ? everyChunkChanged(calls, `${revision}. `) : calls, revision, row, `${revision} `);
      await page.evaluate((texts) => ((window as unknown as { __benchCalls: string[] }).__benchCalls = texts), next);
      await framesDrawn(page);
    };
    for (let n = 1; n <= repeat; n += 1) {
      const longest = await tracedLongestTask(page, `${name}-${n}`, async (measured) => {
        const timing = await page.evaluate(
          (rev) =>
            new Promise<{ start: number; stored: number; drawn: number }>((resolve) => {
              const w = window as unknown as { __benchCalls: string[]; __benchRow: string };
              const texts = w.__benchCalls;
              w.__benchCalls = [];
              let stored = 0;
              // The page's own listener came first: by this one the store holds the snapshot.
              const held = (e: Event) => {
                const detail = (e as CustomEvent<{ event: string; chunk?: unknown }>).detail;
                if (detail.event !== 'snapshot' || detail.chunk !== undefined) return;
                stored = performance.now();
                window.removeEventListener('quorvel-event', held);
              };
              window.addEventListener('quorvel-event', held);
              const start = performance.now();
              if (texts.length === 1) window.__QUORVEL__!.deliver('snapshot', texts[0]);
              else for (let i = 1; i < texts.length; i += 1) window.__QUORVEL__!.deliverChunk('snapshot', texts[0], 1, i - 1, texts.length - 1, texts[i]);
              // Drawn: the frame after the one whose row shows the new title.
              const title = () => document.querySelector(`[data-task-id="${CSS.escape(w.__benchRow)}"] [data-slot="row-title"]`)?.textContent ?? '';
              const wait = () => {
                if (title().startsWith(`${rev} `) || performance.now() - start > 10_000) requestAnimationFrame((now) => resolve({ start, stored, drawn: now }));
                else requestAnimationFrame(wait);
              };
              requestAnimationFrame(wait);
            }),
          revision,
        );
        await framesDrawn(page);
        if (!measured) return;
        deliver.push(timing.stored - timing.start);
        toDrawn.push(timing.drawn - timing.start);
      }, nextSnapshot, nextSnapshot);
      longestApply = Math.max(longestApply, longest.longest);
      longestApplyCpu = Math.max(longestApplyCpu, longest.longestCpu);
    }
    return { deliver: median(deliver), drawn: median(toDrawn), longest: longestApply, longestCpu: longestApplyCpu };
  };
  const one = await measureSnapshots('snapshot', SNAPSHOT_REPEAT, false);
  figure('page.snapshot.deliver_ms', one.deliver);
  figure('page.snapshot.drawn_ms', one.drawn);
  figure('page.snapshot.longest_task_ms', one.longest);
  figure('page.snapshot.longest_task_cpu_ms', one.longestCpu);
  if (calls.length > 2) {
    const all = await measureSnapshots('snapshot-every-chunk', 3, true);
    figure('page.snapshot.every_chunk.deliver_ms', all.deliver);
    figure('page.snapshot.every_chunk.longest_task_ms', all.longest);
  }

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

  // Scrolling the whole list, a screen per frame, top to bottom.
  let frames: { count: number; slow: number; longestGap: number; rows: number } = { count: 0, slow: 0, longestGap: 0, rows: 0 };
  const scrolled = await tracedLongestTask(page, 'scroll', async () => {
    frames = await page.evaluate(
      () =>
        new Promise<{ count: number; slow: number; longestGap: number; rows: number }>((resolve) => {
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
  });
  figure('page.scroll.longest_task_ms', scrolled.longest);
  figure('page.scroll.longest_task_cpu_ms', scrolled.longestCpu);
  figure('page.scroll.frames', frames.count);
  figure('page.scroll.slow_frames', frames.slow);
  figure('page.scroll.longest_frame_gap_ms', frames.longestGap);
  figure('page.rows_drawn', frames.rows);

  const results = process.env.QUORVEL_BENCH_RESULTS;
  if (results) appendFileSync(join(results, 'page.tsv'), figures.map(([k, v]) => `${k}\t${v}\n`).join(''));
}, 600_000);
