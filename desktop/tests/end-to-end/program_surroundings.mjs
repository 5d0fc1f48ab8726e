// What the tests of the real program share: child commands, the window manager on the private
// display, a Baikal-like CalDAV server of their own, the main window's focus and the sign-in form.
import { spawn, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { freePort, waitFor } from './webdriver.mjs';

const serverScripts = resolve(dirname(fileURLToPath(import.meta.url)), '../../../scripts/test-servers');
// Generous bounds: the machine may be busy with other tests.
export const LONG = 120_000;

export function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', ...options });
  if (result.error) throw result.error;
  return result;
}

export function have(tool) {
  return run('sh', ['-c', `command -v "${tool}"`]).status === 0;
}

export async function startWindowManager() {
  const manager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  await waitFor('the window manager', () => run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']).stdout.includes('window id'), {
    timeoutMs: LONG,
  });
  return manager;
}

/** Starts a Baikal-like server with a user of its own in `folder`; stopServer(folder) ends it. */
export async function startServer(folder) {
  const user = 'reader';
  const password = randomBytes(12).toString('hex');
  for (let attempt = 1; attempt <= 5; attempt += 1) {
    const port = await freePort();
    const started = run(join(serverScripts, 'start-baikal.sh'), [String(port), folder], {
      env: { ...process.env, DAV_USER: user, DAV_PASSWORD: password },
    });
    if (started.status === 0) {
      const origin = `http://127.0.0.1:${port}`;
      return { origin, user, password, tasks: `${origin}/dav.php/calendars/${user}/tasks/` };
    }
    console.error(`the CalDAV server did not start on port ${port}: ${started.stderr}`);
    stopServer(folder);
  }
  throw new Error('the CalDAV server did not start');
}

export function stopServer(folder) {
  run(join(serverScripts, 'stop.sh'), [folder]);
}

/** Gives the program's one visible main window the keyboard focus, for keys typed through xdotool. */
export async function focusMainWindow() {
  const windows = run('xdotool', ['search', '--onlyvisible', '--name', '^Quorvel$']).stdout.trim().split('\n').filter(Boolean);
  assert.equal(windows.length, 1, `one visible main window: ${windows}`);
  await waitFor('the main window to take the focus', () => {
    run('xdotool', ['windowactivate', '--sync', windows[0]], { timeout: 10_000 });
    return run('xdotool', ['getactivewindow']).stdout.trim() === windows[0];
  }, { timeoutMs: LONG, intervalMs: 500 });
  return windows[0];
}

/** Fills the sign-in screen with the server's address and user and waits for the add bar. */
export async function fillSignIn(session, server) {
  const address = await session.waitForElement('#server', LONG);
  await session.clear(address);
  await session.type(address, server.origin);
  for (const [selector, text] of [['#username', server.user], ['#password', server.password]]) {
    const field = await session.findElement(selector);
    await session.clear(field);
    await session.type(field, text);
  }
  await session.click(await session.findElement('form[data-slot="sign-in-form"] button[type="submit"]'));
  await session.waitForElement('input[aria-label="Add a task"]', LONG);
}
