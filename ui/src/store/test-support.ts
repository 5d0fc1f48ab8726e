// Test helpers for the stores: a BackendApi whose calls the test answers by hand, a recorder of
// toasts, an in-memory local storage and a store made of them.
import { createBackendApi, type BackendApi } from '@/bridge/backend-api';
import type { Unlisten } from '@/bridge/backend';
import type { BackendEventName, BackendEvents, Changes, Snapshot, SyncStatus, TaskList, TaskResult } from '@/bridge/records';
import type { Listen, StoreDeps } from './context';
import type { ToastKind, ToastOptions, Toasts } from './toasts';
import { createUiStore, type UiStoreApi } from './ui-store';

export interface HeldCall {
  command: string;
  args: Record<string, unknown>;
  settled: boolean;
  resolve(value: unknown): void;
  /** Rejects as the bridge does: with an Error carrying the native text. */
  reject(text: string): void;
}

/** A BackendApi whose every call waits until the test answers it. */
export class FakeApi {
  readonly calls: HeldCall[] = [];
  readonly api: BackendApi = createBackendApi(<T>(command: string, args: Record<string, unknown> = {}) =>
    new Promise<T>((resolve, reject) => {
      const call: HeldCall = {
        command,
        args,
        settled: false,
        resolve: (value) => {
          call.settled = true;
          resolve(value as T);
        },
        reject: (text) => {
          call.settled = true;
          reject(new Error(text));
        },
      };
      this.calls.push(call);
    }),
  );

  callsOf(command: string): HeldCall[] {
    return this.calls.filter((c) => c.command === command);
  }

  /** The oldest call of the command not yet answered; fails the test when there is none. */
  next(command: string): HeldCall {
    const call = this.calls.find((c) => c.command === command && !c.settled);
    if (!call) throw new Error(`no unanswered call of ${command}; calls: ${this.calls.map((c) => c.command).join(', ')}`);
    return call;
  }

  async answer(command: string, value: unknown): Promise<void> {
    this.next(command).resolve(value);
    await flush();
  }

  async fail(command: string, text: string): Promise<void> {
    this.next(command).reject(text);
    await flush();
  }
}

/** Event subscriptions made through `listen`, in order, with a way to send events. */
export class FakeEvents {
  readonly subscribed: BackendEventName[] = [];
  private readonly handlers = new Map<string, ((payload: never) => void)[]>();

  readonly listen: Listen = <E extends BackendEventName>(event: E, callback: (payload: BackendEvents[E]) => void) => {
    this.subscribed.push(event);
    const list = this.handlers.get(event) ?? [];
    list.push(callback as (payload: never) => void);
    this.handlers.set(event, list);
    return Promise.resolve<Unlisten>(() => {});
  };

  async emit<E extends BackendEventName>(event: E, payload: BackendEvents[E]): Promise<void> {
    for (const handler of this.handlers.get(event) ?? []) handler(structuredClone(payload) as never);
    await flush();
  }
}

export interface RecordedToast {
  kind: ToastKind;
  title: string;
  options: ToastOptions | undefined;
}

export class ToastRecorder implements Toasts {
  readonly shown: RecordedToast[] = [];
  show(kind: ToastKind, title: string, options?: ToastOptions): void {
    this.shown.push({ kind, title, options });
  }
  titles(): string[] {
    return this.shown.map((t) => t.title);
  }
  last(): RecordedToast | undefined {
    return this.shown.at(-1);
  }
}

/** A local storage in memory. */
export function memoryStorage(entries: Record<string, string> = {}): Storage {
  const map = new Map(Object.entries(entries));
  return {
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
    getItem: (key) => map.get(key) ?? null,
    key: (index) => [...map.keys()][index] ?? null,
    removeItem: (key) => void map.delete(key),
    setItem: (key, value) => void map.set(key, String(value)),
  };
}

/** Lets every pending promise continuation run. */
export async function flush(): Promise<void> {
  for (let i = 0; i < 20; i += 1) await Promise.resolve();
}

export interface TestStore {
  store: UiStoreApi;
  fake: FakeApi;
  events: FakeEvents;
  toasts: ToastRecorder;
  storage: Storage;
}

export function makeStore(storage: Record<string, string> = {}): TestStore {
  const fake = new FakeApi();
  const events = new FakeEvents();
  const toasts = new ToastRecorder();
  const memory = memoryStorage(storage);
  let ids = 0;
  const deps: StoreDeps = {
    api: fake.api,
    // The tests' whole-snapshot reads are get_snapshot calls, answered by hand like the others.
    readSnapshot: () => fake.api.getSnapshot(),
    listen: events.listen,
    toasts,
    storage: memory,
    randomId: () => `00000000-0000-4000-8000-${String((ids += 1)).padStart(12, '0')}`,
  };
  return { store: createUiStore(deps), fake, events, toasts, storage: memory };
}

export function list(id: string, over: Partial<TaskList> = {}): TaskList {
  return { id, name: id, color: null, order: null, readOnly: false, ...over };
}

export function snapshot(revision: number, over: Partial<Snapshot> = {}): Snapshot {
  return {
    revision,
    account: { serverUrl: 'https://dav.example.org', username: 'alice', principalUrl: '/p/', homeUrl: '/h/', acceptInvalidCerts: false },
    lists: [list('L1')],
    tasks: [],
    lastSync: null,
    pending: 0,
    conflicts: [],
    ...over,
  };
}

/** Changes from `from` to `to`: no task changed, the small members as `snapshot` gives them. */
export function changes(from: number, to: number, over: Partial<Changes> = {}): Changes {
  const { account, lists, lastSync, pending, conflicts } = snapshot(to);
  return { from, to, tasks: [], removed: [], lists, conflicts, account, lastSync, pending, ...over };
}

export function status(over: Partial<SyncStatus> = {}): SyncStatus {
  return { state: 'idle', message: null, lastSync: null, pending: 0, ...over };
}

/** Runs `init` against the fake with the given first snapshot and status. */
export async function started(t: TestStore, first: Snapshot, firstStatus: SyncStatus = status()): Promise<void> {
  const done = t.store.getState().init();
  await flush();
  await t.fake.answer('get_snapshot', first);
  await t.fake.answer('get_status', firstStatus);
  await done;
  await t.fake.answer('get_settings', null);
}


/** Answers the oldest held `command` as the native side does: its changes as an event first, then the answer. */
export async function answerTask(t: TestStore, command: 'create_task' | 'update_task', answer: TaskResult): Promise<void> {
  await t.events.emit('changes', changes(answer.revision - 1, answer.revision, { tasks: [answer.task] }));
  await t.fake.answer(command, answer);
}
