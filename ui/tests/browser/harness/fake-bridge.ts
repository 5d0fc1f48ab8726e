// The fake shell bridge: before any page script, an init script defines the same frozen
// `window.__QUORVEL__` the program injects; its calls reach a Node-side FakeBackend through
// Playwright bindings, and events come in through the same `deliver` entry the shell uses.
import type { Page } from 'playwright-core';
import type { FakeBackend, FakeWindow } from './fake-backend';

interface Envelope {
  ok: boolean;
  value?: unknown;
  error?: string;
}

/**
 * Runs in the page. Arguments and answers cross as JSON text, as they do over the real bridge; the
 * version, the updater and the restart are calls of their rows by their names, as the page script
 * makes them. The subscriptions are the fake window's own.
 */
function defineBridge({ label }: { label: string }): void {
  type Binding = (...args: unknown[]) => Promise<string>;
  const w = window as unknown as Record<string, Binding> & Window;
  const open = (text: string): unknown => {
    const envelope = JSON.parse(text) as { ok: boolean; value?: unknown; error?: string };
    if (envelope.ok) return envelope.value ?? null;
    throw envelope.error;
  };
  const invoke = (command: string, args: Record<string, unknown>) => w.__qvInvoke!(String(command), JSON.stringify(args ?? {})).then(open);
  // Subscriptions belong to this document; a reload starts with none, as in the shell.
  const documentId = `${Date.now()}-${Math.random()}`;
  const bridge = {
    label,
    invoke,
    listen: (event: string) => w.__qvListen!(String(event), documentId).then((id) => Number(id)),
    unlisten: (id: number) => w.__qvUnlisten!(id).then(() => undefined),
    deliver: (event: string, payloadJsonText: string) => {
      let payload: unknown;
      try {
        payload = JSON.parse(payloadJsonText);
      } catch {
        return;
      }
      window.dispatchEvent(new CustomEvent('quorvel-event', { detail: { event, payload } }));
    },
    version: () => invoke('app:version', {}),
    updater: Object.freeze({
      check: () => invoke('updater:check', {}),
      download: (onEvent: (event: unknown) => void) =>
        invoke('updater:download', {}).then((value) => {
          for (const event of (value as { events: unknown[] }).events) onEvent(event);
        }),
      install: () => invoke('updater:install', {}).then(() => undefined),
    }),
    restart: () => invoke('process:restart', {}).then(() => undefined),
  };
  Object.defineProperty(window, '__QUORVEL__', { value: Object.freeze(bridge), writable: false, configurable: false, enumerable: false });
}

async function envelopeOf(run: () => Promise<unknown>): Promise<string> {
  try {
    const value = await run();
    return JSON.stringify({ ok: true, value: value ?? null } satisfies Envelope);
  } catch (error) {
    return JSON.stringify({ ok: false, error: error instanceof Error ? error.message : String(error) } satisfies Envelope);
  }
}

/** Gives the page the fake bridge under `label`; call before the page navigates. */
export async function attachFakeBridge(page: Page, backend: FakeBackend, label: string): Promise<FakeWindow> {
  const fakeWindow: FakeWindow = {
    label,
    subscriptions: new Map(),
    deliver: (event, text) =>
      page
        .evaluate(([e, t]) => window.__QUORVEL__?.deliver(e, t), [event, text] as const)
        .catch(() => {}),
  };
  let documentId = '';
  backend.windows.add(fakeWindow);
  page.on('close', () => backend.windows.delete(fakeWindow));
  await page.exposeBinding('__qvInvoke', (_source, command: string, argsJson: string) =>
    envelopeOf(() => backend.call(command, JSON.parse(argsJson) as Record<string, unknown>, label)),
  );
  await page.exposeBinding('__qvListen', (_source, event: string, doc: string) => {
    if (doc !== documentId) {
      documentId = doc;
      fakeWindow.subscriptions.clear();
    }
    return backend.subscribe(fakeWindow, event);
  });
  await page.exposeBinding('__qvUnlisten', (_source, id: number) => {
    fakeWindow.subscriptions.delete(id);
  });
  await page.addInitScript(defineBridge, { label });
  return fakeWindow;
}
