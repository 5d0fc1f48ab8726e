// What the page script takes from the page when it starts, before any page script runs: the page
// may later replace JSON, Promise or the window's methods, and the bridge keeps the originals.
import type { PageWindow, ScriptChannel } from './page-window';

export interface Captured {
  /** Posts [name, argument JSON text, key] to the shell; resolves with its reply. */
  readonly post: (message: readonly [string, string, string]) => Promise<unknown>;
  /** JSON.stringify: undefined for a value JSON has no text for. */
  readonly stringify: (value: unknown) => string | undefined;
  readonly parse: (text: string) => unknown;
  readonly Answer: PromiseConstructor;
  readonly text: (value: unknown) => string;
  readonly dispatch: (event: Event) => boolean;
  readonly addListener: (type: string, listener: (event: Event) => void) => void;
  readonly removeListener: (type: string, listener: (event: Event) => void) => void;
  readonly DeliverEvent: typeof CustomEvent;
}

export function capture(page: PageWindow, channel: ScriptChannel): Captured {
  return {
    post: channel.postMessage.bind(channel),
    stringify: JSON.stringify,
    parse: JSON.parse,
    Answer: Promise,
    text: String,
    dispatch: page.dispatchEvent.bind(page),
    addListener: page.addEventListener.bind(page),
    removeListener: page.removeEventListener.bind(page),
    DeliverEvent: page.CustomEvent,
  };
}
