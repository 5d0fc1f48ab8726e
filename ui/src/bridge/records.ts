// The page's names for what crosses the bridge. The records themselves are generated from the
// program's field lists into command-bindings.generated.ts; the events, which are no records, are
// listed here.
import type { Changes, DueReminder, SyncStatus } from './command-bindings.generated';

export type * from './command-bindings.generated';

/** The events the native side sends, with their payloads. */
export interface BackendEvents {
  changes: Changes;
  'sync-status': SyncStatus;
  notices: string[];
  'open-task': string;
  reminders: DueReminder[];
  /** Once, after the main window's page is ready: what happened to the saved data at start. */
  'data-notice': string;
  'quick-add-open': null;
}

export type BackendEventName = keyof BackendEvents;
