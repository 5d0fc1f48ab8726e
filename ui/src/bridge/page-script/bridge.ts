// The frozen object the page sees as window.__QUORVEL__: the page's bridge contract (shell.ts),
// plus the shell's way in for a large answer, which the page never calls.
import type { QuorvelShell, ShellUpdater } from '../shell';
import { createAnswerChunks } from './answer-chunks';
import { createCall } from './call';
import type { Captured } from './captured';
import { createDeliver, createDeliverChunk } from './deliver';
import { createDownload } from './download';
import type { PageScriptSettings } from './settings';

export interface ShellBridge extends QuorvelShell {
  /** Called by the shell only: one chunk of a large answer, ahead of its call's reply. */
  deliverAnswerChunk(id: number, key: string, index: number, count: number, text: string): void;
}

export function createBridge(captured: Captured, settings: PageScriptSettings): Readonly<ShellBridge> {
  const { text } = captured;
  const { calls } = settings;
  const answers = createAnswerChunks(captured);
  const call = createCall(captured, settings.key, answers);
  const updater: ShellUpdater = {
    check: () => call(calls.updaterCheck, {}) as ReturnType<ShellUpdater['check']>,
    download: createDownload(captured, call, settings),
    install: () => call(calls.updaterInstall, {}).then(() => undefined),
  };
  const bridge: ShellBridge = {
    label: settings.label,
    invoke: (command, args) => call(command, args),
    listen: (event) => call(calls.listen, { event: text(event) }) as Promise<number>,
    unlisten: (id) => call(calls.unlisten, { id: Number(id) }).then(() => undefined),
    deliver: createDeliver(captured),
    deliverChunk: createDeliverChunk(captured),
    deliverAnswerChunk: (id, key, index, count, chunkText) =>
      answers.take(Number(id), text(key), Number(index), Number(count), text(chunkText)),
    version: () => call(calls.version, {}) as Promise<string>,
    updater: Object.freeze(updater),
    restart: () => call(calls.restart, {}).then(() => undefined),
  };
  return Object.freeze(bridge);
}
