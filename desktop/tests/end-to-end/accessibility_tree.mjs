// What a screen reader finds in the real program: the program runs on a private display with an
// accessibility bus of its own, signed in to a CalDAV server holding a done task and a parent with
// a subtask, and its accessibility tree is read through AT-SPI (atspi_tree.py) as a screen reader
// reads it. The rows' names tell the done task and whether the parent's subtasks are shown, as Left
// and Right collapse and expand it; after a dialog, the row menu and the command palette are opened
// and closed with the keyboard, the focus is back on the selected row.
//
// The other tests of the program run without an accessibility bus (scripts/with-display.sh points
// AT_SPI_BUS_ADDRESS at nothing): this one starts the bus launcher in the test session and gives
// its bus to the program alone. WebKit's web process reaches that bus through the address the
// program hands it (AT_SPI_BUS_ADDRESS), and the page's tree hangs under the web view.
//
// Usage (scripts/with-display.sh scripts/with-test-session.sh):
//   node accessibility_tree.mjs PROGRAM
// Exit status 0 on success, 77 when a tool is missing outside CI, 1 on a failure.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { putCalendarObject } from './caldav_probe.mjs';
import { LONG, fillSignIn, focusMainWindow, have, run, startServer, startWindowManager, stopServer } from './program_surroundings.mjs';
import { startDriver, waitFor } from './webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const program = process.argv[2];
// Debian's Python, which holds the GObject bindings of AT-SPI.
const python = '/usr/bin/python3';
const busLauncher = '/usr/libexec/at-spi-bus-launcher';

function skipOrFail(why) {
  if (process.env.CI) {
    console.error(`accessibility-tree: ${why}`);
    process.exit(1);
  }
  console.log(`accessibility-tree: ${why}: skipped`);
  process.exit(77);
}

const started = Date.now();
function step(text) {
  console.log(`accessibility-tree: [${((Date.now() - started) / 1000).toFixed(1)} s] ${text}`);
}

function checkSurroundings() {
  if (!program) {
    console.error('usage: node accessibility_tree.mjs PROGRAM');
    process.exit(2);
  }
  for (const tool of ['WebKitWebDriver', 'xdotool', 'xprop', 'openbox', 'curl', 'php', 'gdbus']) {
    if (!have(tool)) skipOrFail(`${tool} is missing (run scripts/install-deps.sh)`);
  }
  if (!existsSync(busLauncher)) skipOrFail(`${busLauncher} is missing (run scripts/install-deps.sh)`);
  if (run(python, ['-c', 'import gi; gi.require_version("Atspi", "2.0")']).status !== 0) {
    skipOrFail('the AT-SPI bindings for Python are missing (run scripts/install-deps.sh)');
  }
  if (!process.env.DISPLAY || !process.env.DBUS_SESSION_BUS_ADDRESS || process.env.QUORVEL_TEST_SESSION !== '1') {
    skipOrFail('needs a private display and test session (scripts/with-display.sh scripts/with-test-session.sh)');
  }
}

/**
 * Starts the accessibility bus on the test session's bus; answers the launcher and the bus's
 * address. The launcher, and the registry it starts, are not told of the address that points
 * nowhere: the registry would look for its bus there.
 */
async function startAccessibilityBus() {
  const env = { ...process.env };
  for (const name of ['AT_SPI_BUS_ADDRESS', 'NO_AT_BRIDGE', 'GTK_A11Y']) delete env[name];
  const launcher = spawn(busLauncher, ['--launch-immediately'], { stdio: 'ignore', env });
  const address = await waitFor('the accessibility bus', () => {
    // Asked before the launcher holds its name, the session bus would start another launcher of its
    // own, with the session's environment and so the dead address: that one's registry never
    // answers, and the page stays out of the tree.
    const owned = run('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
      '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner', 'org.a11y.Bus']);
    if (owned.status !== 0 || owned.stdout.trim() !== '(true,)') return null;
    const answer = run('gdbus', ['call', '--session', '--dest', 'org.a11y.Bus', '--object-path', '/org/a11y/bus',
      '--method', 'org.a11y.Bus.GetAddress']);
    return answer.status === 0 ? /^\('(.+)',\)$/.exec(answer.stdout.trim())?.[1] : null;
  }, { timeoutMs: LONG });
  return { launcher, address };
}

// The tasks on the server before the program signs in: a done one, and a parent with a subtask.
const TASKS = [
  { uid: 'a11y-done', lines: ['SUMMARY:Water the plants', 'STATUS:COMPLETED', 'COMPLETED:20261201T090000Z', 'PERCENT-COMPLETE:100'] },
  { uid: 'a11y-parent', lines: ['SUMMARY:Plan the trip'] },
  { uid: 'a11y-child', lines: ['SUMMARY:Book the hotel', 'RELATED-TO;RELTYPE=PARENT:a11y-parent'] },
];

function putTasks(server) {
  for (const task of TASKS) {
    const text = ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Quorvel tests//EN', 'BEGIN:VTODO', `UID:${task.uid}`,
      'DTSTAMP:20261201T080000Z', ...task.lines, 'END:VTODO', 'END:VCALENDAR', ''].join('\r\n');
    putCalendarObject(`${server.tasks}${task.uid}.ics`, text, server);
  }
}

/** The program's accessibility tree as a screen reader reads it (see atspi_tree.py). */
function readTree(pid, env) {
  const answer = run(python, [join(here, 'atspi_tree.py'), String(pid)], { env, timeout: LONG });
  if (answer.status !== 0) throw new Error(`reading the tree failed: ${answer.stderr}`);
  return JSON.parse(answer.stdout);
}

function key(...keys) {
  assert.equal(run('xdotool', ['key', '--clearmodifiers', ...keys]).status, 0);
}

/** The deepest object holding the focus: the page's own, under the window and the document. */
function focusOf(tree) {
  return tree.focused.at(-1) ?? null;
}

async function checkTree(session, pid, env) {
  step('opening the list on the server');
  await session.click(await session.waitForScriptElement('the Tasks list in the sidebar',
    `return [...document.querySelectorAll('[data-slot="sidebar-entry"]')].find((e) => e.textContent.includes('Tasks')) ?? null`, LONG));

  await focusMainWindow();
  step('showing the done tasks');
  key('ctrl+h');
  step('reading the rows through AT-SPI');
  const row = (tree, title) => tree.items.find((item) => item.name.startsWith(title));
  const tree = await waitFor('the rows in the accessibility tree', () => {
    const now = readTree(pid, env);
    return TASKS.every((task) => row(now, task.lines[0].slice('SUMMARY:'.length))) ? now : null;
  }, { timeoutMs: LONG, intervalMs: 1_000 }).catch((error) => {
    throw new Error(`${error.message}; the tree holds ${JSON.stringify(readTree(pid, env))}`);
  });
  // WebKitGTK gives an option of a list box neither a checked nor an expanded state on AT-SPI (it
  // tells only whether it is enabled and shown): the row's name says both, after its title.
  const done = row(tree, 'Water the plants');
  assert.match(done.name, /^Water the plants, done\b/, JSON.stringify(done));
  const parent = row(tree, 'Plan the trip');
  assert.match(parent.name, /^Plan the trip, subtasks shown\b.*, 0 of 1 done$/, JSON.stringify(parent));
  const child = row(tree, 'Book the hotel');
  assert.doesNotMatch(child.name, /, (done|subtasks)/, JSON.stringify(child));
  for (const item of [done, parent, child]) {
    if (item.states.includes('checkable') || item.states.includes('checked')) {
      assert.equal(item.states.includes('checked'), item === done, `only the done row is checked: ${JSON.stringify(item)}`);
    }
    if (item.states.includes('expandable')) {
      assert.equal(item.states.includes('expanded'), item === parent, `only the parent is expanded: ${JSON.stringify(item)}`);
    }
  }

  step('collapsing the parent with the keyboard');
  await session.click(await session.waitForScriptElement('the parent row',
    `return [...document.querySelectorAll('[role="option"]')].find((e) => e.textContent.includes('Plan the trip')) ?? null`, LONG));
  key('Left');
  await waitFor('the parent row to say its subtasks are hidden', () => {
    const now = readTree(pid, env);
    return /^Plan the trip, subtasks hidden\b.*, 0 of 1 done$/.test(row(now, 'Plan the trip')?.name ?? '') && !row(now, 'Book the hotel');
  }, { timeoutMs: LONG, intervalMs: 500 });
  key('Right');
  await waitFor('the parent row to say its subtasks are shown', () =>
    /^Plan the trip, subtasks shown\b.*, 0 of 1 done$/.test(row(readTree(pid, env), 'Plan the trip')?.name ?? ''), { timeoutMs: LONG, intervalMs: 500 });

  const focusOnRow = async (what) => waitFor(`the focus on a row after ${what}`, () => {
    const focus = focusOf(readTree(pid, env));
    return focus && focus.role === 'list item' ? focus : null;
  }, { timeoutMs: LONG, intervalMs: 500 }).catch((error) => {
    throw new Error(`${error.message}; the focus is on ${JSON.stringify(focusOf(readTree(pid, env)))}`);
  });
  const selected = await focusOnRow('choosing it');
  step(`the focus is on the row "${selected.name}"`);

  // Each opens with a key and closes with Esc; the focus then goes back to the selected row.
  const layers = [
    { what: 'the settings dialog', open: 'ctrl+comma', shown: '[role="dialog"]' },
    { what: 'the row menu', open: 'shift+F10', shown: '[role="menu"]' },
    { what: 'the command palette', open: 'ctrl+k', shown: '[role="dialog"]' },
  ];
  for (const layer of layers) {
    step(`opening and closing ${layer.what}`);
    key(layer.open);
    await waitFor(`${layer.what} to open`, () => session.execute(`return document.querySelector('${layer.shown}') !== null`), { timeoutMs: LONG });
    await waitFor(`the focus in ${layer.what}`, () => {
      const focus = focusOf(readTree(pid, env));
      return focus && focus.name !== selected.name;
    }, { timeoutMs: LONG, intervalMs: 500 });
    key('Escape');
    await waitFor(`${layer.what} to close`, () => session.execute(`return document.querySelector('${layer.shown}') === null`), { timeoutMs: LONG });
    const focus = await focusOnRow(`closing ${layer.what}`);
    assert.equal(focus.name, selected.name, `the focus went back to the row after closing ${layer.what}`);
    step(`the focus is back on "${focus.name}"`);
  }
}

async function main() {
  checkSurroundings();
  const folder = mkdtempSync(join(tmpdir(), 'quorvel-accessibility-'));
  const logPath = join(folder, 'driver.log');
  const logFd = openSync(logPath, 'a');
  let manager = null;
  let server = null;
  let bus = null;
  let failed = false;
  try {
    manager = await startWindowManager();
    bus = await startAccessibilityBus();
    step(`the accessibility bus is at ${bus.address}`);
    server = await startServer(join(folder, 'server'));
    putTasks(server);
    const env = { ...process.env, QUORVEL_AUTOMATION: '1', AT_SPI_BUS_ADDRESS: bus.address };
    delete env.NO_AT_BRIDGE;
    delete env.GTK_A11Y;
    const driver = await startDriver({ env, log: logFd });
    try {
      const session = await driver.newSession({ binary: resolve(program), timeoutMs: LONG });
      try {
        const [pid] = driver.programPids(resolve(program));
        step('signing in');
        await fillSignIn(session, server);
        await checkTree(session, pid, env);
      } finally {
        await session.end();
      }
    } finally {
      const programs = driver.programPids(resolve(program));
      await driver.stop();
      for (const pid of programs) {
        try {
          process.kill(pid, 'SIGTERM');
        } catch {
          // already gone
        }
      }
    }
    step('passed');
  } catch (error) {
    failed = true;
    console.error(`accessibility-tree: FAILED: ${error.stack ?? error}`);
    console.error(`--- the driver's and the program's output (${logPath}):`);
    console.error(readFileSync(logPath, 'utf8').split('\n').slice(-60).join('\n'));
  } finally {
    if (server) stopServer(join(folder, 'server'));
    bus?.launcher.kill('SIGTERM');
    manager?.kill('SIGTERM');
    if (!failed) rmSync(folder, { recursive: true, force: true });
  }
  process.exit(failed ? 1 : 0);
}

await main();
