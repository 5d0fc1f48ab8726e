// For the page script's tests: a page with the shell's channel, whose posted calls the test
// answers one by one, and the bridge the script puts on it.
import type { QuorvelShell } from '../shell';
import { installBridge } from './install';
import type { PageWindow, ScriptChannel } from './page-window';
import type { PageScriptSettings } from './settings';

export const settings: PageScriptSettings = {
  channel: 'quorvel',
  key: 'k3y',
  label: 'main',
  downloadEvent: 'updater:download',
};

/** One posted call: its message, and the shell's reply to it. */
export interface Posted {
  readonly message: unknown;
  reply(answer: unknown): void;
  fail(error: unknown): void;
}

export class FakeChannel implements ScriptChannel {
  readonly posted: Posted[] = [];

  postMessage(message: unknown): Promise<unknown> {
    return new Promise((resolve, reject) => this.posted.push({ message, reply: resolve, fail: reject }));
  }

  /** The messages posted so far. */
  messages(): unknown[] {
    return this.posted.map((post) => post.message);
  }
}

export type FakePage = PageWindow & EventTarget;

export function fakePage(webkit?: PageWindow['webkit']): FakePage {
  return Object.assign(new EventTarget(), { webkit, CustomEvent });
}

/** A page with the channel, the bridge installed on it. */
export function installed(): { page: FakePage; channel: FakeChannel; bridge: QuorvelShell } {
  const channel = new FakeChannel();
  const page = fakePage({ messageHandlers: { [settings.channel]: channel } });
  installBridge(page, settings);
  return { page, channel, bridge: (page as unknown as { __QUORVEL__: QuorvelShell }).__QUORVEL__ };
}

/** Lets every promise reaction that is ready run. */
export function settled(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** What a promise holds once settled, or "pending". */
export async function outcome(promise: Promise<unknown>): Promise<{ value: unknown } | { error: unknown } | 'pending'> {
  let result: { value: unknown } | { error: unknown } | 'pending' = 'pending';
  promise.then(
    (value) => (result = { value }),
    (error: unknown) => (result = { error }),
  );
  await settled();
  return result;
}
