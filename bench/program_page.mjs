// The page's figures in the real program (WebKitGTK on the private display), the keys typed through
// the X server as a person types them and the pointer's clicks through the driver, each timed by the
// page itself (a probe the bench installs): from the press (or click) the page received to the end
// of the frame that shows its outcome. Used by program_figures.mjs, once on the large cache and once
// on a small one (the floor: the same page with a short list), with the keys:
//   PREFIX.step_ms / _max_ms      Down pressed on a row, to the next row selected and the detail
//                                 pane showing it (median / slowest of STEPS presses)
//   PREFIX.step_row_ms            of that, to the selected row drawn
//   PREFIX.step_frame_ms          of that, the engine's drawing of the frame that showed the pane
//   PREFIX.step_script_ms         of that, the page's own handling (the key's listeners and what they
//                                 drew at once)
//   PREFIX.end_ms                 End, the same way (to the last row)
//   PREFIX.search_ms / _max_ms    a key typed into the search filter, to the list filtered and drawn
//                                 (median / slowest over a word)
//   PREFIX.open_ms                a click on a row with none selected, to the detail pane showing it
//   PREFIX.held_rows              Down held for HOLD_MS (the X server's own repeats): rows moved by then
//   PREFIX.held_after_rows        rows moved after the first frame drawn after the release
//   PREFIX.held_late_keys         repeats the page received after the release
//   PREFIX.scroll_longest_frame_ms / _median_frame_ms / _frames / _slow_frames   the whole list
//                                 scrolled a screen a frame (WebKit has no long-task timing: the
//                                 longest gap between frames stands for the longest task; slow: later
//                                 than 25 ms)
//   PREFIX.scroll_cpu_ms          of that, the web process's main thread's CPU time per frame (less
//                                 swayed by the machine's load than the frames' times)
//   PREFIX.scroll_floor_*         the same scroll of a bare scroller of the list box's size and height
//                                 in its place (no rows): the frames the engine draws at best there
// QUORVEL_BENCH_ONLY=scroll measures the scroll alone (with the first row selected, as the others leave
// a row selected).
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { delay, ELEMENT, waitFor } from '../desktop/tests/end-to-end/webdriver.mjs';

const STEPS = 15;
const HOLD_MS = 3_000;
const WORD = 'report';
const CLOCK_TICKS = Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout) || 100;

/** Thread `thread` of process `pid` as /proc tells it: its name and its CPU time in ms (throws when gone). */
export function threadStat(pid, thread) {
  const stat = readFileSync(`/proc/${pid}/task/${thread}/stat`, 'utf8');
  const [utime, stime] = stat.slice(stat.lastIndexOf(')') + 2).split(' ').slice(11, 13).map(Number);
  return { name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')), cpuMs: ((utime + stime) * 1000) / CLOCK_TICKS };
}

/** The page's side of the measurements (window.__benchProbe). */
const PROBE = readFileSync(new URL('./page-probe.js', import.meta.url), 'utf8');

function xdotool(...args) {
  const result = spawnSync('xdotool', args, { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`xdotool ${args.join(' ')}: ${result.stderr}`);
  return result.stdout;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? null : sorted[Math.floor((sorted.length - 1) / 2)];
}

/** The probe's result once the page has one. */
function result(session) {
  return waitFor('the page to show the outcome', () => session.execute('return window.__benchProbe.result;'), {
    timeoutMs: 30_000,
    intervalMs: 50,
  });
}

/** Arms the page with `arm` (a script), runs `act`, answers the page's result (throws on its error). */
async function measured(session, arm, act, ...args) {
  await session.execute(arm, ...args);
  await act();
  const answer = await result(session);
  if (answer.error) throw new Error(answer.error);
  return answer;
}

/** Focus on the page, nothing typed into, with the first row selected and the detail pane showing it. */
async function firstRowSelected(session) {
  await session.execute(`document.activeElement?.blur();`);
  xdotool('key', 'Escape');
  await delay(300);
  await measured(session, `window.__benchProbe.arm('key', window.__benchProbe.detailFollows(null));`, () => xdotool('key', 'Home'));
}

/** Down pressed `STEPS` times on the selected row: each step's time and its script's part. */
async function steps(session, key = 'Down') {
  const times = [];
  const rows = [];
  const frames = [];
  const script = [];
  for (let i = 0; i < STEPS; i += 1) {
    const answer = await measured(session,
      `const probe = window.__benchProbe; probe.arm('key', probe.detailFollows(probe.selected()?.id ?? null));`,
      () => xdotool('key', key));
    times.push(answer.ms);
    rows.push(answer.rowMs);
    frames.push(answer.frameMs);
    script.push(answer.scriptMs);
    await delay(100);
  }
  return { median: median(times), max: Math.max(...times), row: median(rows), frame: median(frames), script: median(script) };
}

/** Down held for HOLD_MS through the X server's own key repeats, and how the selection followed. */
async function heldKey(session) {
  await session.execute('window.__benchProbe.recordFrames();');
  await delay(200);
  const pressed = Date.now();
  xdotool('keydown', 'Down');
  await delay(HOLD_MS);
  xdotool('keyup', 'Down');
  // Once the X server has the release (xdotool waits for it): a repeat it made before is a press.
  const released = Date.now();
  // Until the selection has stayed put for 2 s after the release.
  await waitFor('the selection to settle', async () => {
    const changed = await session.execute('return window.__benchProbe.settledAt();');
    return Date.now() - Math.max(changed, released) > 2_000;
  }, { timeoutMs: 120_000, intervalMs: 250 });
  const { frames, keys } = await session.execute(`
    const probe = window.__benchProbe;
    return { frames: probe.stopFrames(), keys: probe.keys.filter((k) => k[1] === 'ArrowDown' && k[0] >= arguments[0]) };`, pressed);
  const before = frames.find((f) => f[0] >= pressed)?.[1] ?? 0;
  const atRelease = frames.find((f) => f[0] >= released)?.[1] ?? frames[frames.length - 1][1];
  const final = frames[frames.length - 1][1];
  const last = frames.findLast((f, i) => i > 0 && frames[i - 1][1] !== f[1]);
  return {
    rows: atRelease - before,
    after: final - atRelease,
    repeats: keys.filter((k) => k[2]).length,
    late: keys.filter((k) => k[0] > released).length,
    stoppedMs: last ? last[0] - released : 0,
  };
}

/** The word typed into the search filter a key at a time: each key to the list filtered and drawn. */
async function searchKeys(session) {
  await session.execute(`document.querySelector('[aria-label="Search or filter"]').focus();`);
  await delay(200);
  const times = [];
  for (const letter of WORD) {
    const answer = await measured(session, 'window.__benchProbe.armSearch();', () => xdotool('key', letter));
    times.push(answer.ms);
  }
  xdotool('key', 'Escape');
  await delay(500);
  return { median: median(times), max: Math.max(...times) };
}

/** A click of the pointer in the middle of the element, through the engine as a person's click. */
function pointerClick(session, element) {
  return session.command('POST', '/actions', {
    actions: [{
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', duration: 0, origin: { [ELEMENT]: element }, x: 0, y: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ],
    }],
  });
}

/** A click on a row with none selected, to the detail pane showing it. */
async function openByClick(session) {
  const times = [];
  for (let i = 0; i < 5; i += 1) {
    await session.execute(`document.activeElement?.blur();
      document.querySelector('[data-slot="task-listbox"]').scrollTop = 0;`);
    xdotool('key', 'Escape');
    await delay(300);
    // A row wholly in view (the pointer is moved to its middle).
    const row = await session.execute(`
      const box = document.querySelector('[data-slot="task-listbox"]');
      const view = box.getBoundingClientRect();
      const rows = [...box.querySelectorAll('[role="option"]')].filter((r) => {
        const place = r.getBoundingClientRect();
        return place.top >= view.top && place.bottom <= view.bottom;
      });
      return rows[Math.min(arguments[0], rows.length - 1)] ?? null;`, i + 1);
    if (!row) throw new Error('no row in view to open');
    const answer = await measured(session, `window.__benchProbe.arm('pointer', window.__benchProbe.detailFollows(null));`,
      () => pointerClick(session, row[ELEMENT]));
    times.push(answer.ms);
    await delay(200);
  }
  return median(times);
}

/** The box of `selector` scrolled a screen a frame, top to bottom. */
function scrolledWhole(session, selector) {
  return session.executeAsync(`
    const [selector, done] = arguments;
    const box = document.querySelector(selector);
    box.scrollTop = 0;
    const gaps = [];
    let last = 0;
    const step = (now) => {
      if (last) gaps.push(now - last);
      last = now;
      if (box.scrollTop + box.clientHeight >= box.scrollHeight - 1) {
        const sorted = [...gaps].sort((a, b) => a - b);
        done({ frames: gaps.length, slow: gaps.filter((g) => g > 25).length, longest: Math.max(0, ...gaps),
          median: sorted[Math.floor((sorted.length - 1) / 2)] ?? 0 });
        return;
      }
      box.scrollTop += box.clientHeight;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(() => requestAnimationFrame(step));`, selector);
}

/** CPU time in ms of the main thread of process `pid` (null without one). */
function mainThreadCpuMs(pid) {
  if (!pid) return null;
  try {
    return threadStat(pid, pid).cpuMs;
  } catch {
    return null;
  }
}

/** The scroll of `selector` with the web process's main thread's CPU time per frame. */
async function measuredScroll(session, selector, webPid) {
  const before = mainThreadCpuMs(webPid);
  const scroll = await scrolledWhole(session, selector);
  const after = mainThreadCpuMs(webPid);
  return { ...scroll, cpu: before === null || after === null ? null : (after - before) / scroll.frames };
}

const BARE_SCROLLER = 'bench-bare-scroller';

/** The list box hidden and a bare scroller of its place and scroll height over it; `false` takes it away. */
function bareScroller(session, shown) {
  return session.execute(`
    const [slot, shown] = arguments;
    const box = document.querySelector('[data-slot="task-listbox"]');
    if (!shown) {
      document.querySelector('[data-slot="' + slot + '"]')?.remove();
      box.style.visibility = '';
      return;
    }
    const place = box.getBoundingClientRect();
    const bare = document.createElement('div');
    bare.dataset.slot = slot;
    Object.assign(bare.style, { position: 'fixed', left: place.left + 'px', top: place.top + 'px',
      width: place.width + 'px', height: place.height + 'px', overflowY: 'auto' });
    const inside = document.createElement('div');
    inside.style.height = box.scrollHeight + 'px';
    bare.append(inside);
    box.style.visibility = 'hidden';
    document.body.append(bare);`, BARE_SCROLLER, shown);
}

/** The figures of the keys and the pointer: a step, End, a search keystroke, opening a task, a held key. */
async function keyFigures(session, prefix, { figure, log, large }) {
  await firstRowSelected(session);
  const step = await steps(session);
  figure(`${prefix}.step_ms`, step.median);
  figure(`${prefix}.step_max_ms`, step.max);
  figure(`${prefix}.step_row_ms`, step.row);
  figure(`${prefix}.step_frame_ms`, step.frame);
  figure(`${prefix}.step_script_ms`, step.script);
  log(`${prefix}: a step by key ${step.median.toFixed(1)} ms (slowest ${step.max.toFixed(1)}), the row drawn in ` +
    `${step.row?.toFixed(1)} ms, the key's own script ${step.script?.toFixed(1)} ms, the engine's drawing of the pane's ` +
    `frame ${step.frame?.toFixed(1)} ms`);
  const end = await measured(session, `const probe = window.__benchProbe; probe.arm('key', probe.detailFollows(probe.selected()?.id ?? null));`,
    () => xdotool('key', 'End'));
  figure(`${prefix}.end_ms`, end.ms);
  const search = await searchKeys(session);
  figure(`${prefix}.search_ms`, search.median);
  figure(`${prefix}.search_max_ms`, search.max);
  log(`${prefix}: a search keystroke ${search.median.toFixed(1)} ms (slowest ${search.max.toFixed(1)})`);
  const open = await openByClick(session);
  figure(`${prefix}.open_ms`, open);
  if (!large) return;
  await firstRowSelected(session);
  const held = await heldKey(session);
  figure(`${prefix}.held_rows`, held.rows);
  figure(`${prefix}.held_after_rows`, held.after);
  figure(`${prefix}.held_late_keys`, held.late);
  log(`${prefix}: Down held ${HOLD_MS} ms: ${held.repeats} repeats received, ${held.rows} rows moved by the release, ` +
    `${held.after} after it (${held.late} repeats received after it; the selection stopped ${held.stoppedMs.toFixed(0)} ms after it)`);
}

/**
 * Measures the page of the running program; `figure(key, value)` takes each; `log` the progress;
 * `webPid` is the page's web process (its CPU time while scrolling is left out without it).
 */
export async function pageFigures(session, prefix, { figure, log, large, webPid = null }) {
  await session.command('POST', '/timeouts', { script: 120_000 });
  await session.execute(PROBE);
  const window = xdotool('search', '--onlyvisible', '--name', '^Quorvel$').trim().split('\n')[0];
  if (window) xdotool('windowactivate', '--sync', window);
  await delay(500);
  // The view of all tasks (the fifth of Ctrl+1 to Ctrl+9).
  xdotool('key', 'ctrl+5');
  await waitFor('the view of all tasks', () => session.execute(
    `return document.querySelector('[data-slot="task-list"]')?.getAttribute('aria-label') === 'All tasks' &&
      document.querySelector('[data-slot="task-listbox"] [role="option"]') !== null;`), { timeoutMs: 60_000 });
  await delay(500);
  // QUORVEL_BENCH_ONLY=scroll: the scroll's figures alone (to compare changes to the rows).
  if (process.env.QUORVEL_BENCH_ONLY !== 'scroll') await keyFigures(session, prefix, { figure, log, large });
  else await firstRowSelected(session);
  if (!large) return;
  const scroll = await measuredScroll(session, '[data-slot="task-listbox"]', webPid);
  await bareScroller(session, true);
  let floor;
  try {
    floor = await measuredScroll(session, `[data-slot="${BARE_SCROLLER}"]`, webPid);
  } finally {
    await bareScroller(session, false);
  }
  for (const [name, each] of [['scroll', scroll], ['scroll_floor', floor]]) {
    figure(`${prefix}.${name}_longest_frame_ms`, each.longest);
    figure(`${prefix}.${name}_median_frame_ms`, each.median);
    figure(`${prefix}.${name}_frames`, each.frames);
    figure(`${prefix}.${name}_slow_frames`, each.slow);
    figure(`${prefix}.${name}_cpu_ms`, each.cpu);
  }
  const told = (each) => `in ${each.frames} frames, ${each.slow} later than 25 ms, the longest ${each.longest.toFixed(1)} ms ` +
    `(the median ${each.median.toFixed(1)} ms; the web process's main thread ${each.cpu?.toFixed(1) ?? '?'} ms of CPU time a frame)`;
  log(`${prefix}: the whole list scrolled ${told(scroll)}; a bare scroller in its place ${told(floor)}`);
}
