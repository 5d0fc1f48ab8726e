// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { UpdateInfo } from '@/bridge/shell';
import { task } from '@/logic/test-tasks';
import { autoSyncTimer, readSyncInterval, snoozeWakeTimer, updateCheckTimer } from './timers';
import { createUpdaterStore } from './updater-store';
import { changes, flush, makeStore, memoryStorage, snapshot, started, status, ToastRecorder, type TestStore } from './test-support';

const START = new Date('2026-06-10T08:00:00Z');
const MINUTE = 60_000;
/** The time `minutes` after the start, as a snooze text. */
const at = (minutes: number) => new Date(START.getTime() + minutes * MINUTE).toISOString();

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(START);
});
afterEach(() => vi.useRealTimers());

/** Answers every sync_now with an unchanged state, so that runs end. */
async function answerSyncs(t: TestStore): Promise<number> {
  const open = t.fake.callsOf('sync_now').filter((c) => !c.settled);
  for (const call of open) call.resolve({ changes: changes(1, 1), notices: [], error: null });
  await flush();
  return t.fake.callsOf('sync_now').length;
}

async function signedIn(storage: Record<string, string> = {}, lastSync: string | null = null): Promise<TestStore> {
  const t = makeStore(storage);
  await started(t, snapshot(1, { lastSync }));
  return t;
}

describe('readSyncInterval', () => {
  it.each([
    [undefined, 5],
    ['0', 0],
    ['1', 1],
    ['30', 30],
    ['7', 5],
    ['60000', 5],
    ['"5"', 5],
    ['junk', 5],
  ])('stored %s reads %i', (text, minutes) => {
    expect(readSyncInterval(memoryStorage(text === undefined ? {} : { 'quorvel-sync-interval': text }))).toBe(minutes);
  });
});

describe('autoSyncTimer', () => {
  it('syncs every interval while signed in, and stops when stopped', async () => {
    const t = await signedIn({ 'quorvel-sync-interval': '15' });
    const stop = autoSyncTimer(t.store, { window, document, storage: t.storage });
    await vi.advanceTimersByTimeAsync(15 * MINUTE - 1);
    expect(await answerSyncs(t)).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(await answerSyncs(t)).toBe(1);
    stop();
    await vi.advanceTimersByTimeAsync(60 * MINUTE);
    expect(await answerSyncs(t)).toBe(1);
  });

  it('only manually (0) and offline: still every 60 s; back online it stops', async () => {
    const t = await signedIn({ 'quorvel-sync-interval': '0' });
    const stop = autoSyncTimer(t.store, { window, document, storage: t.storage });
    await vi.advanceTimersByTimeAsync(10 * MINUTE);
    expect(await answerSyncs(t)).toBe(0);
    t.store.setState({ status: status({ state: 'offline' }) });
    await vi.advanceTimersByTimeAsync(3 * MINUTE);
    expect(await answerSyncs(t)).toBe(3);
    t.store.setState({ status: status({ state: 'idle' }) });
    await vi.advanceTimersByTimeAsync(10 * MINUTE);
    expect(await answerSyncs(t)).toBe(3);
    stop();
  });

  it('nothing while signed out', async () => {
    const t = makeStore({ 'quorvel-sync-interval': '1' });
    await started(t, snapshot(1, { account: null }));
    const stop = autoSyncTimer(t.store, { window, document, storage: t.storage });
    window.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(10 * MINUTE);
    expect(t.fake.callsOf('sync_now')).toEqual([]);
    stop();
  });

  it('re-reads the interval on the window event', async () => {
    const t = await signedIn();
    const stop = autoSyncTimer(t.store, { window, document, storage: t.storage });
    t.storage.setItem('quorvel-sync-interval', '1');
    window.dispatchEvent(new Event('quorvel-sync-interval'));
    await vi.advanceTimersByTimeAsync(2 * MINUTE);
    expect(await answerSyncs(t)).toBe(2);
    stop();
  });

  it('syncs when the network comes back', async () => {
    const t = await signedIn();
    const stop = autoSyncTimer(t.store, { window, document, storage: t.storage });
    window.dispatchEvent(new Event('online'));
    expect(await answerSyncs(t)).toBe(1);
    stop();
  });

  it.each([
    ['30 s ago', 30_000, 0],
    ['2 min ago', 2 * MINUTE, 1],
  ])('focus with the last sync %s', async (_name, age, syncs) => {
    const t = await signedIn({}, new Date(START.getTime() - age).toISOString());
    const stop = autoSyncTimer(t.store, { window, document, storage: t.storage });
    window.dispatchEvent(new Event('focus'));
    expect(await answerSyncs(t)).toBe(syncs);
    stop();
  });

  it('focus without a last sync syncs; a hidden page does not', async () => {
    const t = await signedIn();
    const stop = autoSyncTimer(t.store, { window, document, storage: t.storage });
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    document.dispatchEvent(new Event('visibilitychange'));
    expect(await answerSyncs(t)).toBe(0);
    visibility.mockReturnValue('visible');
    document.dispatchEvent(new Event('visibilitychange'));
    expect(await answerSyncs(t)).toBe(1);
    visibility.mockRestore();
    stop();
  });

  it('a run under way is not started again', async () => {
    const t = await signedIn({ 'quorvel-sync-interval': '1' });
    const stop = autoSyncTimer(t.store, { window, document, storage: t.storage });
    t.store.setState({ status: status({ state: 'syncing' }) });
    await vi.advanceTimersByTimeAsync(3 * MINUTE);
    expect(t.fake.callsOf('sync_now')).toEqual([]);
    stop();
  });
});

describe('snoozeWakeTimer', () => {
  it('replaces tasks by a copy half a second after the earliest snooze end, and again when tasks change', async () => {
    const t = makeStore();
    const end = new Date(START.getTime() + 10 * MINUTE).toISOString();
    await started(t, snapshot(1, {
      tasks: [
        task({ id: 'a', snoozedUntil: end }),
        task({ id: 'done', snoozedUntil: new Date(START.getTime() + MINUTE).toISOString(), status: 'completed' }),
      ],
    }));
    const stop = snoozeWakeTimer(t.store);
    const before = t.store.getState().tasks;
    await vi.advanceTimersByTimeAsync(10 * MINUTE + 499);
    expect(t.store.getState().tasks).toBe(before);
    await vi.advanceTimersByTimeAsync(1);
    const after = t.store.getState().tasks;
    expect(after).not.toBe(before);
    expect(after).toEqual(before);
    expect(after.a).toBe(before.a);
    stop();
  });

  it('waits at most a day, and a change of tasks starts over', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a', snoozedUntil: '2026-06-20T08:00:00Z' })] }));
    const stop = snoozeWakeTimer(t.store);
    t.store.getState().applySnapshot(snapshot(2, { tasks: [task({ id: 'a', snoozedUntil: new Date(START.getTime() + 5 * MINUTE).toISOString() })] }));
    const held = t.store.getState().tasks;
    await vi.advanceTimersByTimeAsync(5 * MINUTE + 500);
    expect(t.store.getState().tasks).not.toBe(held);
    stop();

    const u = makeStore();
    await started(u, snapshot(1, { tasks: [task({ id: 'a', snoozedUntil: '2026-06-20T08:00:00Z' })] }));
    const stopU = snoozeWakeTimer(u.store);
    const first = u.store.getState().tasks;
    await vi.advanceTimersByTimeAsync(86_400_000 - 1);
    expect(u.store.getState().tasks).toBe(first);
    await vi.advanceTimersByTimeAsync(1);
    expect(u.store.getState().tasks).not.toBe(first);
    stopU();
  });
  // Changes that only replace tasks are followed task by task: each case ends where a whole
  // reading of the same tasks would.
  it.each([
    ['a task snoozed by a change', [task({ id: 'b' })], [task({ id: 'b', snoozedUntil: at(3) })], 3],
    ['an earlier snooze of another task', [task({ id: 'b' })], [task({ id: 'b', snoozedUntil: at(2) })], 2],
    ['the snoozed task completed', [], [task({ id: 'a', snoozedUntil: at(4), status: 'completed' })], null],
    ['the snooze taken off', [], [task({ id: 'a' })], null],
    ['the snooze moved later', [], [task({ id: 'a', snoozedUntil: at(8) })], 8],
    ['another task edited', [task({ id: 'b' })], [task({ id: 'b', summary: 'B2' })], 4],
  ])('%s', async (_what, more, changed, wakeMinute) => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a', snoozedUntil: at(4) }), ...more] }));
    const stop = snoozeWakeTimer(t.store);
    await t.store.getState().applyChanges(changes(1, 2, { tasks: changed }));
    const held = t.store.getState().tasks;
    expect(Object.keys(held).sort()).toEqual(['a', ...more.map((m) => m.id)].sort());
    if (wakeMinute === null) {
      await vi.advanceTimersByTimeAsync(86_400_000 - 1);
      expect(t.store.getState().tasks).toBe(held);
    } else {
      await vi.advanceTimersByTimeAsync(wakeMinute * MINUTE + 499);
      expect(t.store.getState().tasks).toBe(held);
      await vi.advanceTimersByTimeAsync(1);
      expect(t.store.getState().tasks).not.toBe(held);
    }
    stop();
  });
});

describe('updateCheckTimer', () => {
  function updater(supported: boolean, autoCheck = true) {
    const checks: number[] = [];
    const store = createUpdaterStore({
      shell: {
        updater: {
          check: () => {
            checks.push(Date.now());
            return Promise.resolve<UpdateInfo | null>(null);
          },
          download: () => Promise.resolve(),
          install: () => Promise.resolve(),
        },
        restart: () => Promise.resolve(),
      } as never,
      updatesSupported: () => Promise.resolve(supported),
      prepareForUpdate: () => Promise.resolve(),
      toasts: new ToastRecorder(),
      storage: memoryStorage(autoCheck ? {} : { 'quorvel-auto-update': 'false' }),
    });
    return { store, checks };
  }

  it('checks 8 s after mount and then every 6 h while supported and automatic', async () => {
    const u = updater(true);
    const stop = updateCheckTimer(u.store);
    await vi.advanceTimersByTimeAsync(7_999);
    expect(u.checks).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(u.checks).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(21_600_000);
    expect(u.checks).toHaveLength(2);
    u.store.getState().setAutoCheck(false);
    await vi.advanceTimersByTimeAsync(3 * 21_600_000);
    expect(u.checks).toHaveLength(2);
    stop();
  });

  it.each([
    [false, true],
    [true, false],
  ])('never checks with supported %s and automatic %s', async (supported, auto) => {
    const u = updater(supported, auto);
    const stop = updateCheckTimer(u.store);
    await vi.advanceTimersByTimeAsync(2 * 21_600_000);
    expect(u.checks).toEqual([]);
    stop();
  });
});
