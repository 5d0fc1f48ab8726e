// The page's calls of the native commands: the typed calls made from the command table
// (command-bindings.generated.ts), each sending exactly the argument keys its command reads.
import { callBackend } from './backend';
import { createCommandBindings, type CommandBindings, type CommandCaller } from './command-bindings.generated';

export type CallFn = CommandCaller;

export type ReminderActionName = 'done' | 'snooze' | 'open';

/** The table's calls, the reminder's action narrowed to the words the native side acts on. */
export interface BackendApi extends Omit<CommandBindings, 'reminderAction'> {
  /** `minutes` is left out of the arguments when not given. */
  reminderAction(uid: string, action: ReminderActionName, minutes?: number | null): Promise<void>;
}

/** The calls over a command caller (the real one, or a recorder in tests). */
export function createBackendApi(call: CallFn): BackendApi {
  return createCommandBindings(call);
}

/** The page's calls to the native side. */
export const backendApi: BackendApi = createBackendApi(callBackend);
