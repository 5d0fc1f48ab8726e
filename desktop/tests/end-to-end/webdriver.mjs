// A small W3C WebDriver client over HTTP (Node's own fetch) for WebKitWebDriver driving the real
// program: start the driver, open a session on the program, run scripts, find elements, type, end.
//
//   const driver = await startDriver({ env: { ...process.env, QUORVEL_AUTOMATION: '1' } });
//   const session = await driver.newSession({ binary: '/path/to/quorvel', args: [] });
//   const title = await session.execute('return document.title');
//   const field = await session.waitForElement('input[aria-label="Add a task"]');
//   await session.type(field, 'Buy milk' + Keys.Enter);
//   const [pid] = driver.programPids('/path/to/quorvel');   // the program's process
//   await session.end();
//   await driver.stop();
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';

/**
 * Whether the process runs the program started as `binary`: that command itself, or the full
 * program beside it that the command becomes when it does not hand its start over.
 */
export function isProgramProcess(pid, binary) {
  const command = resolve(binary);
  try {
    const running = readlinkSync(`/proc/${pid}/exe`);
    return running === command || running === join(dirname(command), 'quorvel-desktop');
  } catch {
    return false;
  }
}

/** The pids of a process's descendants (Linux /proc). */
export function descendantPids(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const queue = [pid];
  while (queue.length > 0) {
    for (const child of children.get(queue.shift()) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

/** W3C key codes for sendKeys text. */
export const Keys = Object.freeze({ Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004', Backspace: '\uE003' });

export const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
/** The id of the element that makes a page paint while a screenshot waits. */
const PAINT_TICK = 'webdriver-paint-tick';

/** A TCP port on 127.0.0.1 that nothing listens on right now. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/**
 * Calls `probe` until it answers something other than undefined, null or false, and answers
 * that; throws with `what` (and the last error) once `timeoutMs` has passed.
 */
export async function waitFor(what, probe, { timeoutMs = 60_000, intervalMs = 250 } = {}) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== null && value !== false) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) {
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${last ? `: ${last.message}` : ''}`);
    }
    await delay(intervalMs);
  }
}

/** An error answered by the driver: `error` is the W3C error code ("no such element", ...). */
export class WebDriverError extends Error {
  constructor(status, error, message) {
    super(`${error || `HTTP ${status}`}: ${message}`);
    this.status = status;
    this.error = error;
  }
}

/** How long the driver is given to answer a command. */
const COMMAND_BOUND = 120_000;
/** And how much longer for each key a command types. */
const KEY_BOUND = 20_000;

async function request(base, method, path, body, timeoutMs = COMMAND_BOUND) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const text = await response.text();
  let answer;
  try {
    answer = JSON.parse(text);
  } catch {
    throw new WebDriverError(response.status, '', `not JSON: ${text.slice(0, 200)}`);
  }
  const value = answer?.value;
  if (!response.ok || (value && typeof value === 'object' && typeof value.error === 'string')) {
    throw new WebDriverError(response.status, value?.error ?? '', value?.message ?? text.slice(0, 200));
  }
  return value;
}

/**
 * Starts WebKitWebDriver on a free loopback port and waits until it answers. `env` is the
 * environment of the driver and so of the program it starts. Its output goes to `log` (a writable
 * stream or a file descriptor; default: this process's stderr).
 */
export async function startDriver({ executable = 'WebKitWebDriver', env = process.env, log = 'inherit' } = {}) {
  const port = await freePort();
  const child = spawn(executable, [`--port=${port}`, '--host=127.0.0.1'], {
    env,
    stdio: ['ignore', log, log],
  });
  let exited = null;
  child.on('exit', (code, signal) => {
    exited = { code, signal };
  });
  const spawned = new Promise((resolve, reject) => {
    child.once('spawn', resolve);
    child.once('error', reject);
  });
  await spawned;
  const base = `http://127.0.0.1:${port}`;
  await waitFor('the driver to answer', async () => {
    if (exited) throw new Error(`the driver exited (${JSON.stringify(exited)})`);
    const status = await request(base, 'GET', '/status', undefined, 5_000);
    return status?.ready !== undefined;
  }, { timeoutMs: 30_000, intervalMs: 100 });
  return new Driver(base, child);
}

export class Driver {
  constructor(base, child) {
    this.base = base;
    this.process = child;
  }

  /** The pid of the driver process. */
  get pid() {
    return this.process.pid;
  }

  /** The pids of the running copies of `binary` the driver started (for their memory, or to end them). */
  programPids(binary) {
    return descendantPids(this.pid).filter((pid) => isProgramProcess(pid, binary));
  }

  /**
   * Starts the program (`binary` with `args`) under the driver and answers its session; fails
   * with a WebDriverError when the driver cannot attach to it.
   */
  async newSession({ binary, args = [], timeoutMs = 120_000 }) {
    const value = await request(this.base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    }, timeoutMs);
    return new Session(this.base, value.sessionId, value.capabilities);
  }

  /** Ends the driver: TERM, then KILL after `graceMs`. */
  async stop(graceMs = 5_000) {
    if (this.process.exitCode !== null || this.process.signalCode !== null) return;
    const gone = new Promise((resolve) => this.process.once('exit', resolve));
    this.process.kill('SIGTERM');
    const timer = setTimeout(() => this.process.kill('SIGKILL'), graceMs);
    await gone;
    clearTimeout(timer);
  }
}

export class Session {
  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  command(method, path, body, timeoutMs = undefined) {
    return request(this.base, method, `/session/${this.id}${path}`, body, timeoutMs);
  }

  /** Runs `script` (a function body; `arguments` holds `args`) in the page and answers its return value. */
  execute(script, ...args) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  /** Runs `script`, whose last argument is the callback that answers, and waits for it. */
  executeAsync(script, ...args) {
    return this.command('POST', '/execute/async', { script, args });
  }

  /** The first element the CSS selector finds; a WebDriverError "no such element" without one. */
  async findElement(selector) {
    const value = await this.command('POST', '/element', { using: 'css selector', value: selector });
    return value[ELEMENT];
  }

  async findElements(selector) {
    const value = await this.command('POST', '/elements', { using: 'css selector', value: selector });
    return value.map((element) => element[ELEMENT]);
  }

  /** The first element the selector finds, waiting for it up to `timeoutMs`. */
  waitForElement(selector, timeoutMs = 60_000) {
    return waitFor(`an element "${selector}"`, () => this.findElement(selector), { timeoutMs });
  }

  /** The first element `script` returns (a function body run in the page), waiting for one up to `timeoutMs`. */
  waitForScriptElement(what, script, timeoutMs = 60_000) {
    return waitFor(what, async () => (await this.execute(script))?.[ELEMENT] ?? null, { timeoutMs });
  }

  /**
   * The window's content as the engine draws it, a PNG. WebKitGTK takes it after the page's next
   * paint, and a still page (no caret, no animation) may not paint again for a minute or more: so
   * while the screenshot waits, a pixel-sized element switches between two transparent colours,
   * which makes the page paint without changing anything it shows.
   */
  async screenshot() {
    await this.execute(`const tick = document.createElement('div');
      tick.id = ${JSON.stringify(PAINT_TICK)};
      tick.setAttribute('aria-hidden', 'true');
      tick.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px; pointer-events: none';
      document.body.append(tick);
      let flip = false;
      tick.dataset.timer = String(setInterval(() => {
        flip = !flip;
        tick.style.backgroundColor = flip ? 'rgba(255, 255, 255, 0)' : 'rgba(0, 0, 0, 0)';
      }, 100));`);
    try {
      return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
    } finally {
      await this.execute(`const tick = document.getElementById(${JSON.stringify(PAINT_TICK)});
        if (tick) {
          clearInterval(Number(tick.dataset.timer));
          tick.remove();
        }`);
    }
  }

  click(element) {
    return this.command('POST', `/element/${element}/click`, {});
  }

  /** Moves the pointer to the middle of the element (W3C Perform Actions), as a user's hover. */
  hover(element) {
    return this.command('POST', '/actions', {
      actions: [{
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [{ type: 'pointerMove', duration: 0, origin: { [ELEMENT]: element }, x: 0, y: 0 }],
      }],
    });
  }

  /**
   * Types `text` into the element (W3C Element Send Keys; `Keys` for special keys). The engine
   * sends a key once the page has handled the one before, and a page that animates (the sign-in
   * screen's drifting background, painted in software on the test display) handles one between
   * two of its frames, which a busy machine stretches to seconds: the answer is awaited for a
   * bound per key, not one bound for the whole text.
   */
  type(element, text) {
    return this.command('POST', `/element/${element}/value`, { text }, COMMAND_BOUND + KEY_BOUND * [...text].length);
  }

  /** Empties an input element (W3C Element Clear). */
  clear(element) {
    return this.command('POST', `/element/${element}/clear`, {});
  }

  text(element) {
    return this.command('GET', `/element/${element}/text`);
  }

  /** Ends the session; the driver closes the program. */
  async end() {
    try {
      await this.command('DELETE', '');
    } catch (error) {
      if (!(error instanceof WebDriverError)) throw error;
    }
  }
}
