// The frozen object the page sees as window.__QUORVEL__: the page's bridge contract (shell.ts).
import { createCommandBindings } from '../command-bindings.generated';
import type { QuorvelShell, ShellDrafts, ShellUpdater } from '../shell';
import { createCall } from './call';
import type { Captured } from './captured';
import { createDeliver } from './deliver';
import { createDownload } from './download';
import type { PageScriptSettings } from './settings';

export function createBridge(captured: Captured, settings: PageScriptSettings): Readonly<QuorvelShell> {
  const { text } = captured;
  const call = createCall(captured, settings.key);
  const commands = createCommandBindings(<T>(command: string, args: Record<string, unknown>) => call(command, args) as Promise<T>);
  const updater: ShellUpdater = {
    check: () => commands.updaterCheck(),
    download: createDownload(captured, commands, settings),
    install: () => commands.updaterInstall().then(() => undefined),
  };
  const drafts: ShellDrafts = {
    keep: (name, draft) => commands.draftKeep(text(name), draft === null ? null : text(draft)).then(() => undefined),
    read: () => commands.draftRead(),
  };
  const bridge: QuorvelShell = {
    label: settings.label,
    invoke: (command, args) => call(command, args),
    listen: (event) => commands.eventListen(text(event)),
    unlisten: (id) => commands.eventUnlisten(Number(id)).then(() => undefined),
    deliver: createDeliver(captured),
    version: () => commands.appVersion(),
    updater: Object.freeze(updater),
    restart: () => commands.processRestart().then(() => undefined),
    drafts: Object.freeze(drafts),
    theme: (resolved) => commands.windowTheme(resolved === 'dark').then(() => undefined),
  };
  return Object.freeze(bridge);
}
