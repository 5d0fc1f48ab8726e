// The part of the page's window the page script uses: WebKit's script message handlers, events.

/** A script message handler registered with a reply: each message's promise holds the answer. */
export interface ScriptChannel {
  postMessage(message: unknown): Promise<unknown>;
}

export interface PageWindow {
  readonly webkit?: { readonly messageHandlers?: Readonly<Record<string, ScriptChannel | undefined>> };
  readonly CustomEvent: typeof CustomEvent;
  dispatchEvent(event: Event): boolean;
  addEventListener(type: string, listener: (event: Event) => void): void;
  removeEventListener(type: string, listener: (event: Event) => void): void;
}
