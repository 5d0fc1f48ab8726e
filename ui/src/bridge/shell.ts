// The object the desktop shell puts on the page before any page script runs: `window.__QUORVEL__`.
// protocol.md beside this file describes each member; the shell's page script (page-script/) and
// the tests' fake bridge both implement exactly this.
import type { UpdateInfo } from './command-bindings.generated';

/** Name of the DOM event (on `window`) through which `deliver` hands an event to the page. */
export const DELIVER_EVENT = 'quorvel-event';

/** What `deliver` puts in the DOM event's `detail`. */
export interface DeliveredEvent {
  event: string;
  payload: unknown;
}

/** An update that the updater's check found. */
export type { UpdateInfo };

/** Progress of an update download, in order: one "started", any number of "progress", one "finished". */
export type DownloadEvent =
  | { kind: 'started'; contentLength: number | null }
  | { kind: 'progress'; chunkLength: number }
  | { kind: 'finished' };

export interface ShellUpdater {
  /** Reads the release manifest; null when no newer version is offered. */
  check(): Promise<UpdateInfo | null>;
  /** Downloads and verifies the update the last check found, reporting progress. */
  download(onEvent: (event: DownloadEvent) => void): Promise<void>;
  /** Installs the downloaded update. */
  install(): Promise<void>;
}

/** The unsent texts of the page's open fields, kept by the shell outside the web process. */
export interface ShellDrafts {
  /** Keeps the field's text under its name, replacing what was kept; null or '' ends it. */
  keep(name: string, text: string | null): Promise<void>;
  /** This window's kept texts by name: what a page loaded again after a crash restores. */
  read(): Promise<Record<string, string>>;
}

export interface QuorvelShell {
  /** The window's label: "main" or "quick-add". */
  readonly label: string;
  /** Runs a native command; resolves with its JSON result, rejects with the error text (a string). */
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** Subscribes this window to an event; resolves with the subscription's id. */
  listen(event: string): Promise<number>;
  /** Ends a subscription. */
  unlisten(id: number): Promise<void>;
  /** Called by the shell only: hands an event with its payload as JSON text to the page. */
  deliver(event: string, payloadJsonText: string): void;
  /** The program's version. */
  version(): Promise<string>;
  readonly updater: ShellUpdater;
  /** Restarts the program. */
  restart(): Promise<void>;
  /** The drafts the shell keeps; absent outside the program. */
  readonly drafts?: ShellDrafts;
  /** Tells the shell the theme the page shows now, for what the window shows without the page. */
  readonly theme?: (resolved: 'light' | 'dark') => Promise<void>;
}

declare global {
  interface Window {
    readonly __QUORVEL__?: QuorvelShell;
  }
}

/** The shell's bridge object, or undefined when the page runs outside the shell. */
export function shellBridge(): QuorvelShell | undefined {
  return typeof window === 'undefined' ? undefined : window.__QUORVEL__;
}
