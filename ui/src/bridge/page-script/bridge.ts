// The frozen object the page sees as window.__QUORVEL__: the page's bridge contract (shell.ts).
import type { QuorvelShell, ShellDrafts, ShellUpdater } from '../shell';
import { createCall } from './call';
import type { Captured } from './captured';
import { createDeliver } from './deliver';
import { createDownload } from './download';
import type { PageScriptSettings } from './settings';

export function createBridge(captured: Captured, settings: PageScriptSettings): Readonly<QuorvelShell> {
  const { text } = captured;
  const { calls } = settings;
  const call = createCall(captured, settings.key);
  const updater: ShellUpdater = {
    check: () => call(calls.updaterCheck, {}) as ReturnType<ShellUpdater['check']>,
    download: createDownload(captured, call, settings),
    install: () => call(calls.updaterInstall, {}).then(() => undefined),
  };
  const drafts: ShellDrafts = {
    keep: (name, draft) => call(calls.draftKeep, { name: text(name), text: draft === null ? null : text(draft) }).then(() => undefined),
    read: () => call(calls.draftRead, {}) as Promise<Record<string, string>>,
  };
  const bridge: QuorvelShell = {
    label: settings.label,
    invoke: (command, args) => call(command, args),
    listen: (event) => call(calls.listen, { event: text(event) }) as Promise<number>,
    unlisten: (id) => call(calls.unlisten, { id: Number(id) }).then(() => undefined),
    deliver: createDeliver(captured),
    version: () => call(calls.version, {}) as Promise<string>,
    updater: Object.freeze(updater),
    restart: () => call(calls.restart, {}).then(() => undefined),
    drafts: Object.freeze(drafts),
    theme: (resolved) => call(calls.theme, { dark: resolved === 'dark' }).then(() => undefined),
  };
  return Object.freeze(bridge);
}
