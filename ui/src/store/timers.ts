// The main window's three timers, as plain functions of the stores that answer a stop function:
// the automatic synchronisation, the redraw when a snooze ends, and the update check.
import type { StoreApi } from 'zustand/vanilla';
import type { Task } from '@/bridge/records';
import { readPref } from '@/lib/prefs';
import { nextSnoozeEnd } from '@/logic/task-timing';
import { replacedInMap } from './task-edits';
import { sameTasksAnew } from './task-map';
import { taskValues } from './task-values';
import type { UiStore } from './ui-state';
import type { UpdaterStore } from './updater-store';

/** The window event the settings dialog fires after it stores a new interval. */
export const SYNC_INTERVAL_EVENT = 'quorvel-sync-interval';
export const SYNC_INTERVALS = [0, 1, 5, 15, 30] as const;
export const DEFAULT_SYNC_INTERVAL = 5;
export const OFFLINE_RETRY_MS = 60_000;
/** Focus syncs only when the last synchronisation is older than this. */
export const FOCUS_SYNC_AGE_MS = 60_000;
export const SNOOZE_WAKE_SLACK_MS = 500;
export const SNOOZE_WAKE_MAX_MS = 86_400_000;
export const UPDATE_FIRST_CHECK_MS = 8_000;
export const UPDATE_CHECK_EVERY_MS = 21_600_000;

/**
 * The stored interval in minutes. Anything but an offered choice reads as the default: a
 * hand-edited value above about 35,791 minutes would overflow the timer and fire without pause.
 */
export function readSyncInterval(storage?: Storage): number {
  const value = readPref<unknown>('sync-interval', DEFAULT_SYNC_INTERVAL, storage);
  return (SYNC_INTERVALS as readonly unknown[]).includes(value) ? (value as number) : DEFAULT_SYNC_INTERVAL;
}

export interface AutoSyncEnv {
  window: Window;
  document: Document;
  storage?: Storage;
}

/**
 * While signed in: `sync` every interval (when above 0), every minute while offline, when the
 * network comes back, and on focus or when the page becomes visible if the last synchronisation is
 * missing or more than a minute old. All automatic; `sync` skips them while one runs.
 */
export function autoSyncTimer(store: StoreApi<UiStore>, env: AutoSyncEnv): () => void {
  const { window: win, document: doc } = env;
  let interval = readSyncInterval(env.storage);
  let armedFor = '';
  let disarm: (() => void) | null = null;

  const sync = () => void store.getState().sync(false);
  const onFocus = () => {
    if (doc.visibilityState !== 'visible') return;
    const last = store.getState().lastSync;
    const at = last === null ? NaN : Date.parse(last);
    if (Number.isNaN(at) || Date.now() - at > FOCUS_SYNC_AGE_MS) sync();
  };

  const arm = () => {
    const { account, status } = store.getState();
    const signedIn = account !== null;
    const offline = status.state === 'offline';
    const key = `${signedIn}|${interval}|${offline}`;
    if (key === armedFor) return;
    armedFor = key;
    disarm?.();
    disarm = null;
    if (!signedIn) return;
    const timers: ReturnType<typeof setInterval>[] = [];
    if (interval > 0) timers.push(setInterval(sync, interval * 60_000));
    if (offline) timers.push(setInterval(sync, OFFLINE_RETRY_MS));
    win.addEventListener('online', sync);
    win.addEventListener('focus', onFocus);
    doc.addEventListener('visibilitychange', onFocus);
    disarm = () => {
      for (const timer of timers) clearInterval(timer);
      win.removeEventListener('online', sync);
      win.removeEventListener('focus', onFocus);
      doc.removeEventListener('visibilitychange', onFocus);
    };
  };

  const onInterval = () => {
    interval = readSyncInterval(env.storage);
    arm();
  };

  win.addEventListener(SYNC_INTERVAL_EVENT, onInterval);
  const unsubscribe = store.subscribe(arm);
  arm();
  return () => {
    unsubscribe();
    win.removeEventListener(SYNC_INTERVAL_EVENT, onInterval);
    disarm?.();
  };
}

/**
 * Whenever `tasks` changes: at the earliest snooze end ahead (half a second after it, at most a
 * day away) `tasks` is replaced by a shallow copy of itself, so that every view shows the task again.
 * The snoozed tasks are kept by id: a map made from the one before by replacing a few tasks is
 * followed through those, every other map is read whole.
 */
export function snoozeWakeTimer(store: StoreApi<UiStore>): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let tasks = store.getState().tasks;
  // The tasks that may wake: not completed, with a snooze text.
  const snoozed = new Map<string, Task>();

  const follow = (task: Task) => {
    if (!task.completed && task.snoozedUntil) snoozed.set(task.id, task);
    else snoozed.delete(task.id);
  };
  const readWhole = () => {
    snoozed.clear();
    for (const task of taskValues(tasks)) follow(task);
  };

  const schedule = () => {
    clearTimeout(timer);
    timer = undefined;
    const end = nextSnoozeEnd([...snoozed.values()], new Date());
    if (end === null) return;
    const delay = Math.max(0, Math.min(end.getTime() - Date.now() + SNOOZE_WAKE_SLACK_MS, SNOOZE_WAKE_MAX_MS));
    timer = setTimeout(() => store.setState({ tasks: sameTasksAnew(store.getState().tasks) }), delay);
  };

  const unsubscribe = store.subscribe((state) => {
    if (state.tasks === tasks) return;
    const replaced = replacedInMap(tasks, state.tasks);
    tasks = state.tasks;
    if (replaced === null) readWhole();
    else for (const [, next] of replaced) follow(next);
    schedule();
  });
  readWhole();
  schedule();
  return () => {
    unsubscribe();
    clearTimeout(timer);
  };
}

/** Asks whether updates are supported; while checks are automatic and supported: one after 8 s, then every 6 h. */
export function updateCheckTimer(updater: StoreApi<UpdaterStore>): () => void {
  let armed = false;
  let first: ReturnType<typeof setTimeout> | undefined;
  let every: ReturnType<typeof setInterval> | undefined;
  const check = () => void updater.getState().check(false);
  const clear = () => {
    clearTimeout(first);
    clearInterval(every);
    first = every = undefined;
  };

  const arm = () => {
    const { autoCheck, supported } = updater.getState();
    const wanted = autoCheck && supported;
    if (wanted === armed) return;
    armed = wanted;
    clear();
    if (!wanted) return;
    first = setTimeout(() => {
      check();
      every = setInterval(check, UPDATE_CHECK_EVERY_MS);
    }, UPDATE_FIRST_CHECK_MS);
  };

  const unsubscribe = updater.subscribe(arm);
  void updater.getState().detectSupport();
  arm();
  return () => {
    unsubscribe();
    clear();
  };
}
