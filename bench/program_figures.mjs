// The real program's figures on a private display, started as the end-to-end test starts it
// (WebKitWebDriver with automation allowed, openbox as the window manager), on a given cache:
//   program.start_ms          the request that starts the process (the wall clock just before) to the
//                              page's mark "quorvel-first-snapshot-drawn"
//                              (the task list drawn: from the first screen's part of the data that
//                              the page remembered at the start before, and the warm-up start
//                              leaves one), one per start;
//   program.start_navigation_ms      of that, the time to the page's navigation start
//   floor.1.driver_start_ms   the start's floor: a bare web view program (FLOOR, a one-line page)
//                              started the same way right before each start of the program, its
//                              request to its page's mark "floor-first-frame" (set as the program's
//                              page sets its own mark), so both carry the driver's own cost alike
//   program.pss_mib           summed PSS of the program and its web processes, 5 s after the list is drawn
//   program.bridge_ms / _p99_ms      update_task (a title edit) from the page's invoke to its promise;
//                              where the slowest of them spent their time (the native events that
//                              came before the answer, and how long the page took over each) goes
//                              to the progress log
//   program.bridge_status_ms          get_status the same way (what the bridge alone costs)
//   program.bridge_snapshot_ms        get_snapshot the same way (the whole list through the bridge)
//   program.quick_add_ms      `quorvel --quick-add` handed to the running program, to the box shown
//                              and focused (the X server's active window)
//   program.quick_add_shortcut_ms    the same from the global shortcut typed through the X server
//   program.page.*            the page's own figures (a step by key, a held key, a search keystroke,
//                              opening a task, scrolling the whole list: program_page.mjs), and
//   floor.page.*              the same on SMALL_CACHE (a short list) in a start of its own after the
//                              others: the page's floor
//
// Usage (scripts/with-display.sh scripts/with-test-session.sh):
//   node program_figures.mjs PROGRAM CACHE_FILE STARTS FIGURES_FILE [FLOOR [SMALL_CACHE]]
// QUORVEL_BENCH_PAGE_ONLY=1: the page's figures alone, in one start on each cache.
// Figures are added to FIGURES_FILE as "key<TAB>value" lines (the session's own services write to
// standard output), progress goes to standard error. The cache
// holds an account whose password is not in the keyring: the program starts with its list and never
// reaches for a server.
import { spawn, spawnSync } from 'node:child_process';
import { appendFileSync, copyFileSync, mkdirSync, openSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { descendantPids, delay, startDriver, waitFor } from '../desktop/tests/end-to-end/webdriver.mjs';
import { pageFigures, threadStat } from './program_page.mjs';

const [programArg, cacheFile, startsArg, figuresFile, floorArg, smallCacheArg] = process.argv.slice(2);
if (!programArg || !cacheFile || !/^[1-9]\d*$/.test(startsArg ?? '') || !figuresFile) {
  console.error('usage: node program_figures.mjs PROGRAM CACHE_FILE STARTS FIGURES_FILE [FLOOR [SMALL_CACHE]]');
  process.exit(2);
}
const program = resolve(programArg);
const floor = floorArg ? resolve(floorArg) : null;
const smallCache = smallCacheArg ? resolve(smallCacheArg) : null;
const pageOnly = process.env.QUORVEL_BENCH_PAGE_ONLY === '1';
const starts = Number(startsArg);
// QUORVEL_BENCH_START_ONLY=1: the start figures alone (no memory, bridge or quick-add figures).
const startOnly = process.env.QUORVEL_BENCH_START_ONLY === '1';

const applicationId = 'app.quorvel.desktop';
const FIRST_DRAWN = 'quorvel-first-snapshot-drawn';
const FLOOR_FIRST_FRAME = 'floor-first-frame';
const QUICK_ADD_SHORTCUT = 'super+alt+n';
const BRIDGE_CALLS = 200;
const SETTLE_MS = 5_000;
const LONG = 120_000;

function log(text) {
  console.error(`bench: program: ${text}`);
}

function figure(key, value) {
  if (value !== null && value !== undefined && Number.isFinite(value)) appendFileSync(figuresFile, `${key}\t${value}\n`);
}

function run(command, args) {
  const result = spawnSync(command, args, { encoding: 'utf8' });
  if (result.error) throw result.error;
  return result;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? null : sorted[Math.floor((sorted.length - 1) / 2)];
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? null : sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

function applicationOnBus() {
  const answer = run('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
    'org.freedesktop.DBus.NameHasOwner', `string:${applicationId}`]);
  return answer.stdout.includes('boolean true');
}

/** Proportional set size of the process and every process below it, in MiB; each one's in `parts`. */
function pssMib(pid, parts = []) {
  let kib = 0;
  for (const each of [pid, ...descendantPids(pid)]) {
    try {
      const line = readFileSync(`/proc/${each}/smaps_rollup`, 'utf8').split('\n').find((l) => l.startsWith('Pss:'));
      const own = Number(line.split(/\s+/)[1]);
      kib += own;
      parts.push(`${readFileSync(`/proc/${each}/comm`, 'utf8').trim()} ${(own / 1024).toFixed(0)}`);
    } catch {
      // gone meanwhile
    }
  }
  return kib / 1024;
}

/** CPU time in ms of each thread of the process and every process below it, by "process/thread" name. */
function threadCpuMs(pid) {
  const times = new Map();
  for (const each of [pid, ...descendantPids(pid)]) {
    let process = '?';
    try {
      process = readFileSync(`/proc/${each}/comm`, 'utf8').trim();
      for (const thread of readdirSync(`/proc/${each}/task`)) {
        const { name, cpuMs } = threadStat(each, thread);
        const key = `${process}/${thread === String(each) ? 'main' : name}`;
        times.set(key, (times.get(key) ?? 0) + cpuMs);
      }
    } catch {
      // gone meanwhile
    }
  }
  return times;
}

/** The threads that took most CPU time between two readings of threadCpuMs, per `count` actions. */
function busiestThreads(before, after, count) {
  const spent = [...after].map(([key, ms]) => [key, ms - (before.get(key) ?? 0)]).filter(([, ms]) => ms > 0);
  const total = spent.reduce((sum, [, ms]) => sum + ms, 0);
  const top = spent.sort((a, b) => b[1] - a[1]).slice(0, 8).map(([key, ms]) => `${key} ${(ms / count).toFixed(2)}`);
  return `${(total / count).toFixed(2)} ms a call: ${top.join(', ')}`;
}

/** The web process below the program's process `pid` (its views share one), or null. */
function webProcess(pid) {
  return descendantPids(pid).find((each) => {
    try {
      return readFileSync(`/proc/${each}/comm`, 'utf8').trim() === 'WebKitWebProces';
    } catch {
      return false;
    }
  }) ?? null;
}

/** The program's cache as the bench's generator wrote it, in the data folder it reads. */
function placeCache(file) {
  const data = join(process.env.XDG_DATA_HOME, applicationId);
  mkdirSync(data, { recursive: true });
  copyFileSync(file, join(data, 'tasks-cache.json'));
}

async function stopProgram(driver, session) {
  const programs = driver.programPids(program);
  await session?.end();
  await driver.stop();
  for (const pid of programs) {
    try {
      process.kill(pid, 'SIGTERM');
    } catch {
      // already gone
    }
  }
  await waitFor('the program to end', () => !applicationOnBus(), { timeoutMs: 30_000 });
}

/** Starts the program under the driver; answers its session, pid and start time in ms (wall clock to the mark). */
async function startProgram(logFd, file = cacheFile) {
  placeCache(file);
  const driver = await startDriver({ env: { ...process.env, QUORVEL_AUTOMATION: '1' }, log: logFd });
  let session = null;
  try {
    const before = Date.now();
    session = await driver.newSession({ binary: program, timeoutMs: LONG });
    const page = await waitFor('the list drawn with the first snapshot', () => session.execute(
      `const mark = performance.getEntriesByName(arguments[0], 'mark')[0];
       const navigation = performance.getEntriesByType('navigation')[0];
       const read = (part) => {
         const entry = performance.getEntriesByType('resource').find((e) => e.name.includes(part));
         return entry ? [Math.round(entry.startTime), Math.round(entry.responseEnd)] : null;
       };
       return mark ? { origin: performance.timeOrigin, drawn: mark.startTime, loaded: navigation?.domContentLoadedEventEnd ?? null,
         script: read('/assets/index-'), chunk: read('/assets/App-'), first: read('/data/first.json'),
         snapshot: read('/data/snapshot.json'),
         marks: performance.getEntriesByType('mark').map((m) => m.name + ' ' + Math.round(m.startTime)).join(', '),
         nav: navigation ? ['responseStart', 'responseEnd', 'domInteractive', 'domContentLoadedEventStart'].map((k) => k + ' ' + Math.round(navigation[k])).join(', ') : null,
         paint: performance.getEntriesByType('paint').map((m) => m.name + ' ' + Math.round(m.startTime)).join(', ') } : null;`,
      FIRST_DRAWN), { timeoutMs: LONG, intervalMs: 50 });
    const [pid] = driver.programPids(program);
    return { driver, session, pid, startMs: page.origin + page.drawn - before, navigationMs: page.origin - before, page };
  } catch (error) {
    await stopProgram(driver, session);
    throw error;
  }
}

/** The bare web view started the program's way: its request to its page's first frame, in ms. */
async function floorStart(logFd) {
  const driver = await startDriver({ env: { ...process.env, QUORVEL_AUTOMATION: '1' }, log: logFd });
  let session = null;
  try {
    const before = Date.now();
    session = await driver.newSession({ binary: floor, args: ['1', '0'], timeoutMs: LONG });
    const page = await waitFor('the bare page drawn', () => session.execute(
      `const mark = performance.getEntriesByName(arguments[0], 'mark')[0];
       return mark ? { origin: performance.timeOrigin, drawn: mark.startTime } : null;`,
      FLOOR_FIRST_FRAME), { timeoutMs: LONG, intervalMs: 50 });
    return { startMs: page.origin + page.drawn - before, navigationMs: page.origin - before };
  } finally {
    const pids = driver.programPids(floor);
    await session?.end().catch(() => {});
    await driver.stop();
    for (const pid of pids) {
      try {
        process.kill(pid, 'SIGTERM');
      } catch {
        // already gone
      }
    }
  }
}

/**
 * The program's own hops (QUORVEL_CALL_TRACE's lines: wall clock in us, thread, hop, detail) from
 * the page's invoke at `start` (wall clock in ms) to `ms` after it, each in ms from the invoke.
 */
function tracedHops(trace, start, ms) {
  const from = start * 1000 - 2000;
  const to = (start + ms) * 1000 + 2000;
  return trace.filter((line) => line.at >= from && line.at <= to)
    .map((line) => `${((line.at - start * 1000) / 1000).toFixed(1)} ${line.thread} ${line.what}`).join(', ');
}

function readTrace() {
  const path = process.env.QUORVEL_CALL_TRACE;
  if (!path) return null;
  try {
    return readFileSync(path, 'utf8').split('\n').filter((line) => line.length > 0).map((line) => {
      const [at, thread, ...what] = line.split(' ');
      return { at: Number(at), thread, what: what.join(' ').trim() };
    });
  } catch {
    return null;
  }
}

/** Where the median edit and those from the 99th percentile up spent their time, as the page saw it. */
function logSlowEdits(edits, editEvents, editStarts) {
  const order = edits.map((_, i) => i).sort((a, b) => edits[a] - edits[b]);
  const trace = readTrace();
  const describe = (i) => {
    const parts = editEvents[i].map(([name, came, done, settled]) =>
      `${name} came at ${came.toFixed(0)}, handled by ${done === null ? '?' : done.toFixed(0)}` +
      (settled === undefined ? '' : `, its microtasks done by ${settled.toFixed(0)}`));
    const hops = trace ? `; the program's hops: ${tracedHops(trace, editStarts[i], edits[i])}` : '';
    return `${edits[i].toFixed(0)} ms (edit ${i + 1} of ${edits.length}): ${parts.length > 0 ? parts.join('; ') : 'no event before the answer'}${hops}`;
  };
  log(`bridge: the median edit, ${describe(order[Math.floor((order.length - 1) / 2)])}`);
  const from = Math.max(0, Math.ceil(order.length * 0.99) - 1);  // as percentile() takes the 99th
  for (const i of order.slice(from).reverse()) log(`bridge: a slow edit, ${describe(i)}`);
}

async function bridgeRoundTrips(session, pid) {
  await session.command('POST', '/timeouts', { script: LONG });
  // The whole list through the bridge first; the tasks it holds are the ones edited after.
  const read = await session.executeAsync(
    `const [done] = arguments;
     const bridge = window.__QUORVEL__;
     const pause = () => new Promise((next) => setTimeout(next, 10));
     (async () => {
       const snapshots = [];
       let snapshot = null;
       for (let i = 0; i < 5; i += 1) {
         const start = performance.now();
         snapshot = await bridge.invoke('get_snapshot', {});
         snapshots.push(performance.now() - start);
         await pause();
       }
       const writable = new Set(snapshot.lists.filter((l) => !l.readOnly).map((l) => l.id));
       window.__benchIds = snapshot.tasks.filter((t) => writable.has(t.listId)).map((t) => t.id);
       if (window.__benchIds.length === 0) throw new Error('no writable task');
       return { snapshots };
     })().then(done, (error) => done({ error: String(error) }));`);
  if (read.error) throw new Error(`the bridge calls failed: ${read.error}`);
  const cpuBefore = threadCpuMs(pid);
  const answer = await session.executeAsync(
    `const [calls, done] = arguments;
     const bridge = window.__QUORVEL__;
     const ids = window.__benchIds;
     const pause = () => new Promise((next) => setTimeout(next, 10));
     // The events that reach the page while an edit is under way, each as [name, when it came, when
     // the page's own listeners were done with it], in ms from the invoke: capture listeners on the
     // window run before the page's, the others after them.
     let events = null;
     let start = 0;
     const note = (at) => (event) => {
       if (!events) return;
       if (at === 0) events.push([event.detail.event, performance.now() - start, null]);
       else if (events.length > 0) {
         const last = events[events.length - 1];
         last[2] = performance.now() - start;
         // After the script that delivered it: what the page's listeners left for its microtasks
         // (a store's subscribers drawn at once) is done by then.
         queueMicrotask(() => {
           last[3] = performance.now() - start;
         });
       }
     };
     window.addEventListener('quorvel-event', note(0), true);
     window.addEventListener('quorvel-event', note(1));
     // What the page changed in its document for each edit (until the next edit): the records of
     // its changes and the elements they touched.
     let records = 0;
     const touched = new Set();
     const watch = new MutationObserver((list) => {
       records += list.length;
       for (const each of list) touched.add(each.target);
     });
     watch.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
     (async () => {
       const edits = [];
       const editStarts = [];
       const editEvents = [];
       const status = [];
       const changed = [];
       const elements = [];
       for (let i = 0; i < calls + 10; i += 1) {
         if (i > 10) {
           changed.push(records);
           elements.push(touched.size);
         }
         records = 0;
         touched.clear();
         start = performance.now();
         events = [];
         await bridge.invoke('update_task', { id: ids[(i * 7919) % ids.length], patch: { summary: 'Edited title ' + i } });
         if (i >= 10) {
           edits.push(performance.now() - start);
           editStarts.push(performance.timeOrigin + start);
           editEvents.push(events);
         }
         events = null;
         await pause();
         start = performance.now();
         await bridge.invoke('get_status', {});
         if (i >= 10) status.push(performance.now() - start);
         await pause();
       }
       watch.disconnect();
       return { edits, editStarts, editEvents, status, changed, elements };
     })().then(done, (error) => done({ error: String(error) }));`, BRIDGE_CALLS);
  answer.snapshots = read.snapshots;
  log(`bridge: the edits' CPU time, in the program and its web processes, thread by thread: ${busiestThreads(cpuBefore, threadCpuMs(pid), BRIDGE_CALLS)}`);
  if (!answer.error) {
    log(`bridge: the page's document per edit, median and most: ${median(answer.changed)} and ${Math.max(...answer.changed)} ` +
      `changes, touching ${median(answer.elements)} and ${Math.max(...answer.elements)} nodes`);
  }
  if (answer.error) throw new Error(`the bridge calls failed: ${answer.error}`);
  figure('program.bridge_ms', median(answer.edits));
  figure('program.bridge_p99_ms', percentile(answer.edits, 99));
  figure('program.bridge_max_ms', Math.max(...answer.edits));
  logSlowEdits(answer.edits, answer.editEvents, answer.editStarts);
  // Beside the trace, every edit as the page saw it, to be read with the program's hops.
  if (process.env.QUORVEL_CALL_TRACE) {
    writeFileSync(`${process.env.QUORVEL_CALL_TRACE}.edits.json`,
      JSON.stringify({ edits: answer.edits, starts: answer.editStarts, events: answer.editEvents }));
  }
  figure('program.bridge_status_ms', median(answer.status));
  figure('program.bridge_snapshot_ms', median(answer.snapshots));
}

/** The X server's active window, as openbox announces it: a line per change from `xprop -spy`. */
function watchActiveWindow() {
  const spy = spawn('xprop', ['-root', '-spy', '_NET_ACTIVE_WINDOW'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const watcher = { current: null, waiters: [], stop: () => spy.kill('SIGTERM') };
  let buffered = '';
  spy.stdout.on('data', (chunk) => {
    const at = performance.now();
    buffered += chunk;
    const lines = buffered.split('\n');
    buffered = lines.pop();
    for (const line of lines) {
      const id = /window id # (0x[0-9a-f]+)/i.exec(line);
      watcher.current = id ? Number(id[1]) : null;
      watcher.waiters = watcher.waiters.filter((w) => !w(watcher.current, at));
    }
  });
  /** Resolves with the time the active window became `want(id)`. */
  watcher.until = (want, timeoutMs = 30_000) => new Promise((done, fail) => {
    if (want(watcher.current)) return done(performance.now());
    const timer = setTimeout(() => fail(new Error('timed out waiting for the active window')), timeoutMs);
    watcher.waiters.push((id, at) => {
      if (!want(id)) return false;
      clearTimeout(timer);
      done(at);
      return true;
    });
  });
  return watcher;
}

function windowIds(name, visibleOnly) {
  const args = ['search', ...(visibleOnly ? ['--onlyvisible'] : []), '--name', name];
  return run('xdotool', args).stdout.trim().split('\n').filter(Boolean).map(Number);
}

/** Opens the quick-add box `times` times with `open` and closes it with Escape; answers the opening times. */
async function quickAddTimes(watcher, box, open, times) {
  const found = [];
  for (let i = 0; i < times; i += 1) {
    const start = performance.now();
    open();
    const shown = await watcher.until((id) => id === box);
    found.push(shown - start);
    await delay(300);
    run('xdotool', ['key', '--clearmodifiers', 'Escape']);
    await watcher.until((id) => id !== box);
    await waitFor('the box to hide', () => windowIds('^Quick add', true).length === 0, { timeoutMs: 30_000, intervalMs: 50 });
    await delay(300);
  }
  return found;
}

async function quickAdd(times) {
  const box = await waitFor('the quick-add window made ahead', () => windowIds('^Quick add', false)[0], { timeoutMs: 30_000 });
  const watcher = watchActiveWindow();
  try {
    await delay(500);
    const handed = await quickAddTimes(watcher, box, () => {
      const child = spawn(program, ['--quick-add'], { stdio: 'ignore' });
      child.on('error', (error) => log(`--quick-add: ${error.message}`));
    }, times + 1);
    figure('program.quick_add_ms', median(handed.slice(1)));
    const typed = await quickAddTimes(watcher, box, () => run('xdotool', ['key', '--clearmodifiers', QUICK_ADD_SHORTCUT]), times + 1);
    figure('program.quick_add_shortcut_ms', median(typed.slice(1)));
  } finally {
    watcher.stop();
  }
}

/** A start on `file` for the page's figures alone, under `prefix`. */
async function pageStart(logFd, file, prefix, large) {
  const started = await startProgram(logFd, file);
  try {
    log(`the page on ${file}`);
    await delay(SETTLE_MS);
    await pageFigures(started.session, prefix, { figure, log, large, webPid: webProcess(started.pid) });
  } finally {
    await stopProgram(started.driver, started.session);
  }
}

async function main() {
  for (const tool of ['WebKitWebDriver', 'xdotool', 'xprop', 'openbox', 'dbus-send']) {
    if (run('sh', ['-c', `command -v "${tool}"`]).status !== 0) throw new Error(`${tool} is missing (run scripts/install-deps.sh)`);
  }
  if (!process.env.DISPLAY || !process.env.DBUS_SESSION_BUS_ADDRESS || !process.env.XDG_DATA_HOME) {
    throw new Error('needs a private display and session (scripts/with-display.sh scripts/with-test-session.sh)');
  }
  const logPath = join(process.env.XDG_RUNTIME_DIR ?? '/tmp', 'program-figures.log');
  const logFd = openSync(logPath, 'a');
  const manager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  try {
    await waitFor('the window manager', () => run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']).stdout.includes('window id'), {
      timeoutMs: LONG,
    });
    if (pageOnly) {
      await pageStart(logFd, cacheFile, 'program.page', true);
      if (smallCache) await pageStart(logFd, smallCache, 'floor.page', false);
      return;
    }
    // One start first to warm the disk cache and the web engine's files; then the measured ones.
    for (let i = 0; i <= starts; i += 1) {
      if (floor) {
        // Right before each start of the program, with nothing else running: the same machine load.
        const bare = await floorStart(logFd);
        log(`start ${i}: the bare web view: ${bare.startMs.toFixed(0)} ms to its first frame (navigation at ` +
          `${bare.navigationMs.toFixed(0)} ms)${i === 0 ? ' (warm-up)' : ''}`);
        if (i > 0) figure('floor.1.driver_start_ms', bare.startMs);
      }
      const started = await startProgram(logFd);
      try {
        log(`start ${i}: ${started.startMs.toFixed(0)} ms to the list drawn: the page's navigation started at ` +
          `${started.navigationMs.toFixed(0)} ms, its document was loaded ${started.page.loaded?.toFixed(0)} ms later and ` +
          `the list drawn ${started.page.drawn.toFixed(0)} ms after the navigation${i === 0 ? ' (warm-up)' : ''}; ` +
          `from the navigation, [requested, received] in ms: the page's script ${JSON.stringify(started.page.script)}, ` +
          `its screens' chunk ${JSON.stringify(started.page.chunk)}, the first screen's part ` +
          `${JSON.stringify(started.page.first)}, the snapshot ${JSON.stringify(started.page.snapshot)}; ` +
          `marks: ${started.page.marks}; navigation: ${started.page.nav}; paints: ${started.page.paint}`);
        if (i === 0) {
          // Like any start, the warm-up one leaves the first screen remembered once its list has
          // settled; it is given the measured starts' settling time to reach the engine's storage.
          await waitFor('the first screen remembered', () => started.session.execute(
            `return localStorage.getItem('quorvel-first-screen') !== null;`), { timeoutMs: LONG, intervalMs: 100 });
          await delay(SETTLE_MS);
          continue;
        }
        figure('program.start_ms', started.startMs);
        figure('program.start_navigation_ms', started.navigationMs);
        if (startOnly) continue;
        // Once the start has settled: the quick-add box is made 3 s after the start, and what the
        // first snapshot's copies left behind in the engines has been collected.
        await delay(SETTLE_MS);
        const parts = [];
        figure('program.pss_mib', pssMib(started.pid, parts));
        log(`PSS in MiB: ${parts.join(', ')}`);
        if (i === starts) {
          log('the page');
          await pageFigures(started.session, 'program.page', { figure, log, large: true, webPid: webProcess(started.pid) });
          log('bridge round trips');
          await bridgeRoundTrips(started.session, started.pid);
          log('quick add');
          await quickAdd(starts);
        }
      } finally {
        await stopProgram(started.driver, started.session);
      }
    }
    if (smallCache) await pageStart(logFd, smallCache, 'floor.page', false);
  } catch (error) {
    console.error(`--- the driver's and the program's output (${logPath}), last lines:`);
    console.error(readFileSync(logPath, 'utf8').split('\n').slice(-40).join('\n'));
    throw error;
  } finally {
    manager.kill('SIGTERM');
  }
}

try {
  await main();
} catch (error) {
  console.error(`bench: program: FAILED: ${error.stack ?? error}`);
  process.exit(1);
}
