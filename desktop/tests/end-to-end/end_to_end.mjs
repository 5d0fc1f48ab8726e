// The real program end to end: WebKitWebDriver drives the built program on a private display
// against a Baikal-like CalDAV server of its own, signs in, adds a task, and checks what the
// server then holds, and what only the real WebKitGTK engine can show. Without the automation
// variable, the same driver must not be able to attach to the program.
//
// In the real engine it also switches the theme both ways (at once: WebKitGTK's view transition
// left the window grey), checks the contrast of every text in both themes and the colour of the text
// typed in "Save search", and that a task key's
// change is told with Undo. QUORVEL_END_TO_END_SHOTS names a folder that receives screenshots of
// both themes. A task another client changed on the server meets the user's edit in a conflict,
// the user renames it while the conflict waits, and the versions picked in the dialog reach the
// server.
//
// Last, the page restarts the program, as after an update, and a new copy takes over; its web
// processes are killed, its pages come back and a task can still be added. A title half typed in
// the detail pane when the web process dies comes back in its field after the reload.
//
// Usage (scripts/with-display.sh scripts/with-test-session.sh, TZ=Europe/Berlin):
//   node end_to_end.mjs PROGRAM
// Exit status 0 on success, 77 when a tool is missing outside CI, 1 on a failure.
import { mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import assert from 'node:assert/strict';
import { calendarEntries, calendarObjects, instantOf, putCalendarObject, vtodos } from './caldav_probe.mjs';
import { ELEMENT, Keys, WebDriverError, descendantPids, isProgramProcess, startDriver, waitFor } from './webdriver.mjs';
import { LONG, fillSignIn, focusMainWindow, have, run, startServer, startWindowManager, stopServer } from './program_surroundings.mjs';
import { lowContrastTexts } from '../../../ui/tests/browser/harness/contrast-check.mjs';

const program = process.argv[2];
const zone = 'Europe/Berlin';
const applicationId = 'app.quorvel.desktop';

function skipOrFail(why) {
  if (process.env.CI) {
    console.error(`end-to-end: ${why}`);
    process.exit(1);
  }
  console.log(`end-to-end: ${why}: skipped`);
  process.exit(77);
}

const started = Date.now();

function step(text) {
  console.log(`end-to-end: [${((Date.now() - started) / 1000).toFixed(1)} s] ${text}`);
}

// --- the surroundings ---------------------------------------------------------------------------

function checkSurroundings() {
  if (!program) {
    console.error('usage: node end_to_end.mjs PROGRAM');
    process.exit(2);
  }
  for (const tool of ['WebKitWebDriver', 'xdotool', 'xprop', 'openbox', 'curl', 'php', 'dbus-send']) {
    if (!have(tool)) skipOrFail(`${tool} is missing (run scripts/install-deps.sh)`);
  }
  if (!process.env.DISPLAY || !process.env.DBUS_SESSION_BUS_ADDRESS || process.env.QUORVEL_TEST_SESSION !== '1') {
    skipOrFail('needs a private display and test session (scripts/with-display.sh scripts/with-test-session.sh)');
  }
  if (process.env.TZ !== zone) skipOrFail(`needs TZ=${zone}`);
}

function applicationOnBus() {
  const answer = run('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
    'org.freedesktop.DBus.NameHasOwner', `string:${applicationId}`]);
  return answer.stdout.includes('boolean true');
}

/** Ends the driver and every program it started; waits until the program's bus name is free. */
async function stopDriver(driver) {
  const programs = driver.programPids(resolve(program));
  await driver.stop();
  for (const pid of programs) {
    try {
      process.kill(pid, 'SIGTERM');
    } catch {
      // already gone
    }
  }
  await waitFor('the program to end', () => !applicationOnBus(), { timeoutMs: LONG });
}

// --- the scenario ---------------------------------------------------------------------------------

function localTomorrowAtNine(now) {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 9, 0, 0);
}

/** Whether the VTODO is the one the typed line describes, due at one of the `dues`. */
function isTheTypedTask(todo, dues) {
  const one = (name) => (todo.get(name)?.length === 1 ? todo.get(name)[0] : null);
  const due = one('DUE');
  const instant = due && instantOf(due, zone);
  return (
    one('SUMMARY')?.value === 'Pay rent' &&
    instant !== null &&
    dues.some((d) => d.getTime() === instant?.getTime()) &&
    one('PRIORITY')?.value === '1' &&
    one('CATEGORIES')?.value === 'home' &&
    one('RRULE')?.value === 'FREQ=MONTHLY'
  );
}

async function signIn(session, server) {
  step('signing in through the sign-in screen');
  await fillSignIn(session, server);
  step('signed in');
  await waitFor('the server\'s task list in the sidebar', () =>
    session.execute(`return [...document.querySelectorAll('[data-slot="sidebar-entry"]')].some((e) => e.textContent.includes('Tasks'))`),
  { timeoutMs: LONG });
}

async function addTaskAndFindItOnTheServer(session, server) {
  step('adding a task through the add bar');
  const before = new Date();
  const field = await session.findElement('input[aria-label="Add a task"]');
  await session.click(field);
  await holdToastWhenShown(session, 'Added to Tasks · Tomorrow');
  await session.type(field, `Pay rent tomorrow 9am !1 #home every month${Keys.Enter}`);
  await showTheAddedTask(session);
  const dues = [localTomorrowAtNine(before), localTomorrowAtNine(new Date())];
  step('waiting for the task on the server');
  let seen = [];
  try {
    await waitFor('the task on the server', () => {
      const todos = calendarObjects(server.tasks, server).flatMap(vtodos);
      seen = todos;
      return todos.filter((todo) => isTheTypedTask(todo, dues)).length === 1;
    }, { timeoutMs: LONG, intervalMs: 1_000 });
  } catch (error) {
    const shown = seen.map((todo) => Object.fromEntries([...todo].map(([k, v]) => [k, v.map((p) => p.value).join(' | ')])));
    throw new Error(`${error.message}; the server holds ${JSON.stringify(shown)}; expected DUE ${dues.map((d) => d.toISOString())}`);
  }
}

/** The web processes among a process's descendants. */
function webProcessesOf(pid) {
  return descendantPids(pid).filter((child) => {
    try {
      return readFileSync(`/proc/${child}/comm`, 'utf8').startsWith('WebKitWebProces');
    } catch {
      return false;
    }
  });
}

/** The program's log file in the test session, from the last start's environment line on. */
function programLog() {
  const state = process.env.XDG_STATE_HOME || join(process.env.HOME, '.local', 'state');
  try {
    const text = readFileSync(join(state, applicationId, 'logs', 'Quorvel.log'), 'utf8');
    return text.slice(Math.max(0, text.lastIndexOf('] Quorvel on ')));
  } catch {
    return '';
  }
}

function count(text, part) {
  return text.split(part).length - 1;
}

/**
 * The running program's web processes are killed: both pages are loaded again and report ready,
 * and a task typed into the quick-add box (opened with the recorded shortcut) reaches the server.
 * The driver's session ends with the page's process, so this runs on a program outside it.
 */
async function survivesAKilledWebProcess(pid, server) {
  const ready = (label) => count(programLog(), `the page of the ${label} window is ready`);
  await waitFor('the quick-add box built ahead', () => ready('quick-add') > 0, { timeoutMs: LONG });
  const before = { main: ready('main'), quickAdd: ready('quick-add') };
  const killed = webProcessesOf(pid);
  step(`killing the program's web processes ${killed.join(', ')}`);
  // Both pages share one web process: killing it takes both down.
  assert.ok(killed.length >= 1, `the program's pages have a web process: ${killed}`);
  for (const child of killed) process.kill(child, 'SIGKILL');
  await waitFor('both pages loaded again and ready', () => ready('main') > before.main && ready('quick-add') > before.quickAdd,
    { timeoutMs: LONG }).catch((error) => {
    throw new Error(`${error.message}; the program logged:\n${programLog().split('\n').slice(-30).join('\n')}`);
  });
  assert.ok(running(pid), 'the program still runs');
  assert.ok(webProcessesOf(pid).every((child) => !killed.includes(child)), 'the pages run in new web processes');

  step('adding a task through the quick-add box');
  const box = await waitFor('the quick-add box to show with the focus', () => {
    const active = run('xdotool', ['getactivewindow']).stdout.trim();
    if (active && run('xdotool', ['getwindowname', active]).stdout.startsWith('Quick add')) return active;
    run('xdotool', ['key', '--clearmodifiers', 'super+alt+k']);
    return null;
  }, { timeoutMs: LONG, intervalMs: 3_000 });
  assert.ok(box);
  assert.equal(run('xdotool', ['type', '--delay', '50', 'Call the bank']).status, 0);
  assert.equal(run('xdotool', ['key', 'Return']).status, 0);
  await waitFor('the task from the box on the server', () =>
    calendarObjects(server.tasks, server).flatMap(vtodos).some((todo) => todo.get('SUMMARY')?.[0]?.value === 'Call the bank'),
  { timeoutMs: LONG, intervalMs: 1_000 });
}

/**
 * A title half typed in the detail pane when the web process dies comes back: the page loaded
 * again opens the task with the text in its title field and the focus there, and the rest typed
 * then (through the X server: the driver's session ends with the page's process) completes it.
 * Runs on a start of its own under the driver, signed in from before.
 */
async function halfTypedTitleComesBack(server, logFd, folder) {
  step('starting the program under the driver again, to half type a title');
  const driver = await startDriver({ env: { ...process.env, QUORVEL_AUTOMATION: '1' }, log: logFd });
  let pid = null;
  try {
    const session = await driver.newSession({ binary: resolve(program), timeoutMs: LONG });
    [pid] = driver.programPids(resolve(program));
    try {
      const row = await session.waitForScriptElement('the row', byText('[role="option"] [data-slot="row-title"]', 'Pay rent'), LONG);
      await session.click(row);
      // The pane follows a new selection in a render of its own: its title field is the task's, and
      // can take a click, once it shows the task's title in a laid-out box.
      const title = await session.waitForScriptElement('the title field showing the task', `
        const field = document.querySelector('textarea[aria-label="Title"]');
        return field?.value === 'Pay rent' && field.getBoundingClientRect().height > 0 ? field : null`, LONG);
      await session.click(title);
      await session.execute('arguments[0].setSelectionRange(arguments[0].value.length, arguments[0].value.length)', { [ELEMENT]: title });
      await session.type(title, ' on the fi');
      // Asked after the keys on the same channel: answered once the shell holds what they typed.
      const kept = await session.executeAsync('window.__QUORVEL__.drafts.read().then(arguments[arguments.length - 1])');
      assert.ok(Object.values(kept).includes('Pay rent on the fi'), `the shell keeps the half-typed title: ${JSON.stringify(kept)}`);

      const again = () => count(programLog(), 'the page of the main window keeps its drafts again');
      const before = again();
      const killed = webProcessesOf(pid);
      step(`killing the web processes ${killed.join(', ')} with the title half typed`);
      assert.ok(killed.length >= 1, `the program's pages have a web process: ${killed}`);
      for (const child of killed) process.kill(child, 'SIGKILL');
      await waitFor('the title back in its field', () => again() > before, { timeoutMs: LONG }).catch((error) => {
        throw new Error(`${error.message}; the program logged:\n${programLog().split('\n').slice(-30).join('\n')}`);
      });
      assert.ok(running(pid), 'the program still runs');
      step('typing the rest of the title');
      const window = run('xdotool', ['search', '--onlyvisible', '--name', '^Quorvel$']).stdout.trim().split('\n')[0];
      assert.ok(window, 'the main window shows');
      assert.equal(run('xdotool', ['windowactivate', '--sync', window]).status, 0);
      assert.equal(run('xdotool', ['type', '--delay', '50', 'rst']).status, 0);
      assert.equal(run('xdotool', ['key', 'Return']).status, 0);
      await waitFor('the whole title on the server', () =>
        calendarObjects(server.tasks, server).flatMap(vtodos).some((todo) => todo.get('SUMMARY')?.[0]?.value === 'Pay rent on the first'),
      { timeoutMs: LONG, intervalMs: 1_000 });
    } catch (error) {
      await tellThePage(session, logFd, folder);
      throw error;
    }
  } finally {
    if (pid !== null && running(pid)) {
      process.kill(pid, 'SIGTERM');
      await waitFor('the program to end', () => !running(pid) && !applicationOnBus(), { timeoutMs: LONG });
    }
    await stopDriver(driver);
  }
}

async function checkTheEngine(session, server) {
  step('checking the page is shown, a secure context and held to its policy');
  await waitFor('the page to become visible', async () => (await session.execute('return document.visibilityState')) === 'visible', {
    timeoutMs: LONG,
  });
  const context = await session.execute(
    `return { secure: window.isSecureContext, uuid: typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : null }`,
  );
  assert.equal(context.secure, true, 'the page is a secure context');
  assert.match(String(context.uuid), /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);

  const outcome = await session.executeAsync(
    `const [url, done] = arguments;
     let violation = null;
     document.addEventListener('securitypolicyviolation', (e) => {
       violation = { directive: e.effectiveDirective || e.violatedDirective, blocked: e.blockedURI };
     });
     const settle = (result) => {
       const started = Date.now();
       const check = () => (violation || Date.now() - started > 10000 ? done({ ...result, violation }) : setTimeout(check, 50));
       check();
     };
     fetch(url).then((r) => settle({ status: r.status }), (e) => settle({ refused: String(e) }));`,
    `${server.origin}/dav.php/`,
  );
  assert.ok(outcome.refused, `a fetch from the page reached the server: ${JSON.stringify(outcome)}`);
  assert.equal(outcome.violation?.directive, 'connect-src', `the refusal came from the policy: ${JSON.stringify(outcome)}`);
  assert.ok(outcome.violation.blocked.startsWith(server.origin), JSON.stringify(outcome));
}

/** The script that finds the first element of `selector` whose text is `text`. */
// An element the user can act on, by its text. At a start the page first shows the screen drawn at
// the last start (over the page) and then the rows of its first part (in an inert layout) until the
// whole snapshot is read: a click on either is refused.
function byText(selector, text) {
  return `return [...document.querySelectorAll(${JSON.stringify(selector)})]
    .find((e) => !e.closest('#first-screen-drawn, [inert]') && e.textContent.trim() === ${JSON.stringify(text)}) ?? null`;
}

/**
 * Waits for the toast whose `button` is given to stand still, then holds it: the toast has slid in
 * when it is mounted, its button lies within the window and its place no longer changes between two
 * looks; the pointer over the toasts then stops their timers (a toast otherwise leaves after a few
 * seconds, which a busy machine's slow steps can outlast).
 */
async function holdToast(session, button) {
  let last = null;
  await waitFor('the toast to stand still', async () => {
    const place = await session.execute(`const toast = arguments[0].closest('[data-sonner-toast]');
      if (!toast || toast.dataset.mounted !== 'true' || toast.dataset.removed === 'true') return null;
      const box = arguments[0].getBoundingClientRect();
      if (box.left < 0 || box.top < 0 || box.right > window.innerWidth || box.bottom > window.innerHeight) return null;
      return [box.left, box.top, box.width, box.height].map(Math.round).join(' ');`, { [ELEMENT]: button });
    const still = place !== null && place === last;
    last = place;
    return still;
  }, { timeoutMs: LONG, intervalMs: 100 });
  await session.hover(button);
}

/**
 * Holds the toast holding `text` from the moment it shows, before its timer can run out: a pointer
 * move over it stops the toasts' timers, as a user's pointer resting on them does. Between a toast
 * showing and the pointer reaching it, a busy machine's slow steps can outlast its few seconds.
 */
async function holdToastWhenShown(session, text) {
  await session.execute(`const text = arguments[0];
    const hold = () => {
      const toast = [...document.querySelectorAll('[data-sonner-toast]')].find((t) => t.textContent.includes(text));
      toast?.dispatchEvent(new MouseEvent('mousemove', { bubbles: true }));
      return toast !== undefined;
    };
    if (!hold()) {
      const watch = new MutationObserver(() => hold() && watch.disconnect());
      watch.observe(document.body, { childList: true, subtree: true, characterData: true });
    }`, text);
}

/** The toast holding `text`, and its Undo or Show button. */
function toastButton(text, button) {
  return `const toast = [...document.querySelectorAll('[data-sonner-toast]')].find((t) => t.textContent.includes(${JSON.stringify(text)}));
    return toast ? [...toast.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(button)}) ?? null : null`;
}

async function shoot(session, name) {
  const folder = process.env.QUORVEL_END_TO_END_SHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `${name}.png`), await session.screenshot());
}

/** Every visible text meets WCAG AA contrast, once the toasts have gone (they fade). */
async function checkContrast(session, theme) {
  await waitFor('the toasts to go', () => session.execute(`return document.querySelector('[data-sonner-toast]') === null`), { timeoutMs: LONG });
  const low = await session.execute(`return (${lowContrastTexts.toString()})()`);
  assert.deepEqual(low, [], `texts below WCAG AA contrast in the ${theme} theme`);
}

/** The task the add bar just added to a view that does not show it: its toast says where it went. */
async function showTheAddedTask(session) {
  step('the add bar says where the task went; Show opens it');
  const show = await session.waitForScriptElement('the toast with Show', toastButton('Added to Tasks · Tomorrow', 'Show'), LONG);
  await holdToast(session, show);
  await session.click(show);
  await session.waitForScriptElement('the added task selected', byText('[role="option"][aria-selected="true"] [data-slot="row-title"]', 'Pay rent'), LONG);
}

/** A task key's change is told with Undo; Undo sends the old value back to the server. */
async function keyChangeWithUndo(session, server) {
  step('a task key changes the priority and says so; Undo takes it back');
  const row = await session.waitForScriptElement('the row', byText('[role="option"] [data-slot="row-title"]', 'Pay rent'), LONG);
  await session.click(row);
  await holdToastWhenShown(session, 'Priority Low');
  await session.type(await session.findElement('[data-slot="task-listbox"]'), '3');
  // The toast comes once the change is made: the task holds priority 9 then.
  const undo = await session.waitForScriptElement('the toast with Undo', toastButton('Priority Low', 'Undo'), LONG);
  await holdToast(session, undo);
  await session.click(undo);
  await waitFor('the row to show high priority again', () =>
    session.execute(`return document.querySelector('[role="option"][aria-selected="true"] [aria-label="high priority"]') !== null`),
  { timeoutMs: LONG });
  const priorityOnServer = () => calendarObjects(server.tasks, server).flatMap(vtodos)
    .find((todo) => todo.get('SUMMARY')?.[0]?.value === 'Pay rent')?.get('PRIORITY')?.[0]?.value ?? null;
  await waitFor('priority 1 on the server after Undo', () => priorityOnServer() === '1', { timeoutMs: LONG, intervalMs: 1_000 });
}

/** Switches the theme in the settings; it applies at once (no view transition on this engine). */
async function switchTheme(session, label, dark) {
  await session.click(await session.findElement('button[aria-label="Settings"]'));
  const button = await session.waitForScriptElement(`the ${label} button`, byText('[role="dialog"] button', label), LONG);
  await session.click(button);
  const shown = await session.execute(`return document.documentElement.classList.contains('dark')`);
  assert.equal(shown, dark, `the ${label} theme applies at once`);
  await session.type(button, Keys.Escape);
  await waitFor('the settings to close', () => session.execute(`return document.querySelector('[role="dialog"]') === null`), { timeoutMs: LONG });
}

/** In the real engine, what is typed in the "Save search" fields is drawn in the text's colour, not the placeholder's. */
async function saveSearchText(session, theme) {
  step(`the typed text of "Save search" in the ${theme} theme`);
  const search = await session.findElement('input[aria-label="Search or filter"]');
  await session.click(search);
  await session.type(search, '#home');
  await session.click(await session.waitForScriptElement('the Save search button', `return document.querySelector('button[aria-label="Save search"]')`, LONG));
  await session.waitForScriptElement('the Save search dialog', `return document.querySelector('[role="dialog"] input#search-query')`, LONG);
  await shoot(session, `save-search-${theme}`);
  // This engine gives no computed style of ::placeholder: the typed text is compared with the
  // dialog's text, and the two fields' texts with each other (a thin fallback font read as grey).
  const fields = await session.execute(`const dialog = document.querySelector('[role="dialog"]');
    return ['#search-name', '#search-query'].map((field) => {
      const style = getComputedStyle(dialog.querySelector(field));
      return { value: dialog.querySelector(field).value, color: style.color, font: style.fontFamily + ' ' + style.fontWeight + ' ' + style.fontSize, dialog: getComputedStyle(dialog).color };
    });`);
  for (const field of fields) {
    assert.equal(field.value, '#home');
    assert.equal(field.color, field.dialog, `typed text not in the text colour: ${JSON.stringify(field)}`);
  }
  assert.equal(fields[1].font, fields[0].font, 'the search is typed in the font of the name');
  await session.type(await session.findElement('[role="dialog"] input#search-query'), Keys.Escape);
  await waitFor('the dialog to close', () => session.execute(`return document.querySelector('[role="dialog"]') === null`), { timeoutMs: LONG });
  await session.click(search);
  await session.type(search, Keys.Escape);
}

async function themesBothWays(session, server) {
  step('checking contrast in the light theme, switching to dark and back');
  const engine = await session.execute(`return { agent: navigator.userAgent, transitions: typeof document.startViewTransition === 'function' }`);
  step(`the engine: ${engine.agent}; view transitions offered: ${engine.transitions}`);
  await checkContrast(session, 'light');
  await shoot(session, 'light');
  await switchTheme(session, 'Dark', true);
  await checkContrast(session, 'dark');
  await shoot(session, 'dark');
  await saveSearchText(session, 'dark');
  await switchTheme(session, 'Light', false);
  await saveSearchText(session, 'light');
  step('adding a task after the theme switched both ways');
  const field = await session.findElement('input[aria-label="Add a task"]');
  await session.click(field);
  await session.type(field, `Water the plants${Keys.Enter}`);
  await waitFor('the second task on the server', () =>
    calendarObjects(server.tasks, server).flatMap(vtodos).some((todo) => todo.get('SUMMARY')?.[0]?.value === 'Water the plants'),
  { timeoutMs: LONG, intervalMs: 1_000 });
  await shoot(session, 'after');
}

/** The one VTODO on the server whose title is one of `titles`, with its object's address and text. */
function serverTaskTitled(server, titles) {
  const found = calendarEntries(server.tasks, server).flatMap((entry) =>
    vtodos(entry.text).filter((todo) => titles.includes(todo.get('SUMMARY')?.[0]?.value)).map((todo) => ({ ...entry, todo })));
  return found.length === 1 ? found[0] : null;
}

/** The server's value of a property of a VTODO, or null. */
const valueOf = (todo, name) => todo.get(name)?.[0]?.value ?? null;

/**
 * An edit made while a conflict waits: another client changes a task's title and priority on the
 * server, the user (not yet synced) adds notes in the task pane, whose push meets the server's
 * change and shows a conflict; the user then renames the task. The list and the pane show the
 * rename with the conflict mark and nothing is sent; "Choose versions" sets the user's newest title
 * and priority against the other client's, and the mix picked there is what the server then holds.
 */
async function editWhileAConflictWaits(session, server) {
  step('an edit made while a conflict waits');
  // No timed synchronisation meanwhile: one between the other client's change and the user's
  // push would bring the change in and leave nothing to conflict with.
  await session.execute(`localStorage.setItem('quorvel-sync-interval', '0'); window.dispatchEvent(new Event('quorvel-sync-interval'))`);
  const field = await session.findElement('input[aria-label="Add a task"]');
  await session.click(field);
  await session.type(field, `Book the venue !2${Keys.Enter}`);
  const added = await waitFor('the new task on the server', () => serverTaskTitled(server, ['Book the venue']),
    { timeoutMs: LONG, intervalMs: 1_000 });
  assert.equal(valueOf(added.todo, 'PRIORITY'), '5');

  step('another client changes its title and priority on the server');
  const now = new Date().toISOString().replace(/[-:]/g, '').replace(/\.\d+Z$/, 'Z');
  const changed = added.text
    .replace(/^SUMMARY[;:].*$/m, 'SUMMARY:Book the town hall')
    .replace(/^PRIORITY[;:].*$/m, 'PRIORITY:1')
    .replace(/^(LAST-MODIFIED|DTSTAMP)[;:].*$/gm, (_, name) => `${name}:${now}`);
  putCalendarObject(added.url, changed, server);

  step('the user adds notes; their push meets the other client\'s change');
  const row = await session.waitForScriptElement('the row', byText('[role="option"] [data-slot="row-title"]', 'Book the venue'), LONG);
  await session.click(row);
  // The pane follows a new selection in a render of its own: the notes field is the task's once the
  // pane shows its title.
  await session.waitForScriptElement('the pane showing the task',
    `const title = document.querySelector('textarea[aria-label="Title"]'); return title?.value === 'Book the venue' ? title : null`, LONG);
  await session.click(await session.waitForScriptElement('the notes field', `return document.querySelector('textarea[aria-label="Notes"]')`, LONG));
  // The field goes into its edit mode when it takes the focus: the one that holds it is typed in.
  const notes = await session.waitForScriptElement('the notes field with the focus',
    `const field = document.activeElement; return field?.getAttribute('aria-label') === 'Notes' ? field : null`, LONG);
  await session.type(notes, `Ask for the key${Keys.Escape}`);
  await session.waitForScriptElement('the conflict banner', `return document.querySelector('[data-frame="conflict-banner"] button')`, LONG);

  step('the user renames the task while the conflict waits');
  const title = await session.waitForScriptElement('the title field', `return document.querySelector('textarea[aria-label="Title"]')`, LONG);
  await session.click(title);
  await session.execute('arguments[0].select()', { [ELEMENT]: title });
  await session.type(title, `Book the venue for June${Keys.Enter}`);
  const shown = await waitFor('the rename with the conflict mark in the list and the pane', () => session.execute(`
    const row = [...document.querySelectorAll('[role="option"]')].find((r) => r.querySelector('[data-slot="row-title"]')?.textContent.trim() === 'Book the venue for June');
    const pane = document.querySelector('textarea[aria-label="Title"]')?.value;
    return row?.querySelector('[data-slot="row-conflict"]') && pane === 'Book the venue for June' ? { pane } : null`),
  { timeoutMs: LONG });
  assert.ok(shown);
  const waiting = serverTaskTitled(server, ['Book the town hall']);
  assert.ok(waiting, 'nothing is sent while the conflict waits');
  assert.equal(valueOf(waiting.todo, 'PRIORITY'), '1');
  assert.equal(valueOf(waiting.todo, 'DESCRIPTION'), null);

  step('"Choose versions" sets the user\'s newest version against the other client\'s');
  await session.click(await session.findElement('[data-frame="conflict-banner"] button'));
  await session.waitForElement('[data-slot="conflict-dialog"]', LONG);
  const choices = await session.execute(`return [...document.querySelectorAll('[data-slot="conflict-dialog"] [data-slot="conflict-row"] button')].map((b) => b.getAttribute('aria-label'))`);
  assert.deepEqual(choices, [
    'Title on this device: Book the venue for June',
    'Title on the other device: Book the town hall',
    'Priority on this device: Medium',
    'Priority on the other device: High',
    'Notes on this device: Ask for the key',
    'Notes on the other device: No notes',
  ], 'the rows of the dialog');

  step('keeping the user\'s title and notes and the other client\'s priority');
  for (const label of ['Title on this device: Book the venue for June', 'Priority on the other device: High', 'Notes on this device: Ask for the key']) {
    await session.click(await session.waitForScriptElement(label, `return document.querySelector(${JSON.stringify(`[aria-label="${label}"]`)})`, LONG));
  }
  const keep = await session.waitForScriptElement('the answer that keeps the picks',
    `return [...document.querySelectorAll('[data-slot="conflict-dialog"] button')].find((b) => b.textContent.trim() === 'Keep my picks' && !b.disabled) ?? null`, LONG);
  await session.click(keep);
  await waitFor('the picked mix on the server', () => {
    const settled = serverTaskTitled(server, ['Book the venue for June']);
    return settled && valueOf(settled.todo, 'PRIORITY') === '1' && valueOf(settled.todo, 'DESCRIPTION') === 'Ask for the key';
  }, { timeoutMs: LONG, intervalMs: 1_000 });
  await waitFor('the conflict gone from the window', () => session.execute(
    `return document.querySelector('[data-frame="conflict-banner"], [data-slot="row-conflict"], [data-slot="conflict-dialog"]') === null`),
  { timeoutMs: LONG });
  await session.execute(`localStorage.removeItem('quorvel-sync-interval'); window.dispatchEvent(new Event('quorvel-sync-interval'))`);
}

async function recordShortcut(session) {
  step('recording Super+Alt+K typed through the X server');
  await session.click(await session.findElement('button[aria-label="Settings"]'));
  const recorder = await session.waitForElement('[data-slot="shortcut-recorder"]', LONG);
  // The key presses as the page sees them, for the message of a failure.
  await session.execute(`window.__keys = [];
    window.addEventListener('keydown', (e) => window.__keys.push({ key: e.key, code: e.code, meta: e.metaKey, alt: e.altKey,
      ctrl: e.ctrlKey, shift: e.shiftKey, os: e.getModifierState('OS'), super: e.getModifierState('Super'),
      hyper: e.getModifierState('Hyper') }), true);`);
  await session.click(recorder);
  await waitFor('the recorder to record', () => session.execute(
    `return document.querySelector('[data-slot="shortcut-recorder"]')?.dataset.recording === 'true'`), { timeoutMs: LONG });

  await focusMainWindow();
  assert.equal(run('xdotool', ['key', '--clearmodifiers', 'super+alt+k']).status, 0);

  const caps = await waitFor('the recorded shortcut', () => session.execute(
    `const r = document.querySelector('[data-slot="shortcut-recorder"]');
     return r && r.dataset.recording === 'false' ? [...r.querySelectorAll('kbd')].map((k) => k.textContent).join('+') : null`),
  { timeoutMs: LONG }).catch(async (error) => {
    throw new Error(`${error.message}; the page saw ${JSON.stringify(await session.execute('return window.__keys'))}`);
  });
  // The recorder writes the modifiers in its one order: Ctrl, Alt, Shift, Super.
  assert.equal(caps, 'Alt+Super+K', `the page saw ${JSON.stringify(await session.execute('return window.__keys'))}`);
}

/** Signs out from the settings; what is typed at once, through the X server, lands in the address field. */
async function signOutAndType(session) {
  step('signing out and typing at once');
  const signOut = await session.waitForScriptElement('the Sign out button', byText('[role="dialog"] button', 'Sign out'), LONG);
  await session.click(signOut);
  const confirm = await session.waitForScriptElement('the confirming button', byText('[role="alertdialog"] button', 'Sign out'), LONG);
  await session.click(confirm);
  await session.waitForElement('[data-frame="sign-in"] #server', LONG);
  assert.equal(run('xdotool', ['type', '--delay', '80', 'https']).status, 0);
  const value = () => session.execute(`return document.querySelector('#server')?.value ?? null`);
  const typed = await waitFor('the typed text', async () => ((await value()) === 'https' ? 'https' : null), { timeoutMs: LONG }).catch(value);
  const focused = await session.execute(`return document.activeElement?.id || document.activeElement?.tagName`);
  assert.equal(typed, 'https', `the address field holds every key typed after signing out (focus on ${focused})`);
}

function running(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

function isProgram(pid) {
  return isProgramProcess(pid, program);
}

/** The page asks for a restart: the program ends and a new copy of it takes over and shows its window; answers its pid. */
async function restartHandOff(session, driver) {
  step('restarting the program from the page');
  const [before] = driver.programPids(resolve(program));
  assert.ok(before, 'the program runs under the driver');
  try {
    await session.execute('void window.__QUORVEL__.restart(); return true');
  } catch (error) {
    // The page may go before the driver has its answer.
    if (!(error instanceof WebDriverError)) throw error;
  }
  await waitFor('the program to end', () => !running(before), { timeoutMs: LONG });
  const after = await waitFor('the new copy\'s main window', () => {
    const windows = run('xdotool', ['search', '--onlyvisible', '--name', '^Quorvel$']).stdout.trim().split('\n').filter(Boolean);
    for (const window of windows) {
      const pid = Number(run('xdotool', ['getwindowpid', window]).stdout.trim());
      if (pid && pid !== before && isProgram(pid)) return pid;
    }
    return null;
  }, { timeoutMs: LONG });
  assert.ok(applicationOnBus(), 'the new copy is the running program');
  return after;
}

/**
 * What the page showed when a step failed, written to the log that a failure prints, and its
 * screenshot beside it (the folder stays when the test fails).
 */
async function tellThePage(session, logFd, folder) {
  try {
    const shown = await session.execute(`const active = document.activeElement;
      return {
        focus: active ? [active.tagName, active.getAttribute('aria-label') ?? active.textContent.trim().slice(0, 40)].join(' ') : null,
        selected: [...document.querySelectorAll('[role="option"][aria-selected="true"] [data-slot="row-title"]')].map((t) => t.textContent.trim()),
        paneTitle: document.querySelector('textarea[aria-label="Title"]')?.value ?? null,
        banner: document.querySelector('[data-frame="conflict-banner"]')?.textContent.trim() ?? null,
        drawnScreen: document.getElementById('first-screen-drawn') !== null,
        inert: document.querySelector('[inert]') !== null,
        dialogs: [...document.querySelectorAll('[role="dialog"], [role="alertdialog"]')].map((d) => d.getAttribute('aria-label') ?? d.textContent.trim().slice(0, 60)),
        toasts: [...document.querySelectorAll('[data-sonner-toast]')].map((t) => t.textContent.trim().slice(0, 80)),
      }`);
    writeSync(logFd, `--- the page at the failure: ${JSON.stringify(shown)}\n`);
    const shot = join(folder, 'failure.png');
    writeFileSync(shot, await session.screenshot());
    writeSync(logFd, `--- its screenshot: ${shot}\n`);
  } catch (error) {
    writeSync(logFd, `--- the page could not be read at the failure: ${error.message ?? error}\n`);
  }
}

async function withAutomation(server, logFd, folder) {
  step('starting the program under the driver with automation allowed');
  const driver = await startDriver({ env: { ...process.env, QUORVEL_AUTOMATION: '1' }, log: logFd });
  try {
    const session = await driver.newSession({ binary: resolve(program), timeoutMs: LONG });
    try {
      await checkTheEngine(session, server);
      await signIn(session, server);
      await addTaskAndFindItOnTheServer(session, server);
      await keyChangeWithUndo(session, server);
      await themesBothWays(session, server);
      await editWhileAConflictWaits(session, server);
      await recordShortcut(session);
      await signOutAndType(session);
      // Signed in again: the copy that takes over after the restart pushes to the server.
      await signIn(session, server);
      const copy = await restartHandOff(session, driver);
      try {
        await survivesAKilledWebProcess(copy, server);
      } finally {
        process.kill(copy, 'SIGTERM');
        await waitFor('the new copy to end', () => !running(copy) && !applicationOnBus(), { timeoutMs: LONG });
      }
    } catch (error) {
      await tellThePage(session, logFd, folder);
      throw error;
    } finally {
      await session.end();
    }
  } finally {
    await stopDriver(driver);
  }
}

// How long the driver is given, once the program's window shows, to attach to it all the same. With
// automation allowed it has attached before the window shows.
const ATTACH_GRACE = 30_000;

async function withoutAutomation(logFd) {
  step('starting the program under the driver without the automation variable');
  assert.equal(applicationOnBus(), false, 'no program runs before the attempt');
  const env = { ...process.env };
  delete env.QUORVEL_AUTOMATION;
  const driver = await startDriver({ env, log: logFd });
  try {
    const attempt = driver.newSession({ binary: resolve(program), timeoutMs: 15 * 60_000 }).then(
      (session) => ({ session }),
      (error) => ({ error }),
    );
    // The program runs and its page is ready: its main window shows.
    await waitFor('the program\'s main window', () =>
      driver.programPids(resolve(program)).length > 0 && run('xdotool', ['search', '--onlyvisible', '--name', '^Quorvel$']).stdout.trim() !== '',
    { timeoutMs: LONG });
    const outcome = await Promise.race([attempt, new Promise((done) => setTimeout(() => done({ pending: true }), ATTACH_GRACE))]);
    if (outcome.session) {
      await outcome.session.end();
      assert.fail('the driver attached to the program without the automation variable');
    }
    if (outcome.error && !(outcome.error instanceof WebDriverError)) throw outcome.error;
    step(`the driver could not attach: ${outcome.error ? outcome.error.message : 'no session while the program ran'}`);
  } finally {
    await stopDriver(driver);
  }
}

async function main() {
  checkSurroundings();
  const folder = mkdtempSync(join(tmpdir(), 'quorvel-end-to-end-'));
  const logPath = join(folder, 'driver.log');
  const logFd = openSync(logPath, 'a');
  let manager = null;
  let server = null;
  let failed = false;
  try {
    manager = await startWindowManager();
    server = await startServer(join(folder, 'server'));
    step(`the server answers at ${server.origin}`);
    await withAutomation(server, logFd, folder);
    await halfTypedTitleComesBack(server, logFd, folder);
    await withoutAutomation(logFd);
    step('passed');
  } catch (error) {
    failed = true;
    console.error(`end-to-end: FAILED: ${error.stack ?? error}`);
    console.error(`--- the driver's and the program's output (${logPath}):`);
    console.error(readFileSync(logPath, 'utf8').split('\n').slice(-80).join('\n'));
  } finally {
    if (server) stopServer(join(folder, 'server'));
    manager?.kill('SIGTERM');
    if (!failed) rmSync(folder, { recursive: true, force: true });
  }
  process.exit(failed ? 1 : 0);
}

await main();
