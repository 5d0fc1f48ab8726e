// Start-up, synchronisation, sign-in and sign-out, and the settings.
//
// Trap: "sync-status" is subscribed before the status is asked for (sent first: the program takes a
// page's calls in order), and the answer is applied as soon as it arrives. The answer and the events then reach the page in the order the native side
// produced them; asked first, a run that ended in between would leave the page "syncing" for good.
import type { ConnectArgs, SettingsPatch } from '@/bridge/records';
import { readPref, writePref } from '@/lib/prefs';
import { viewIsValid } from '@/logic/views';
import { type StoreContext, messageOf } from './context';
import { followEvents, showNotices } from './events';
import { showFirstPart } from './first-part';
import { applyChanges, applySnapshot, sortLists } from './snapshot';
import { errorToast } from './toasts';
import type { UiActions } from './ui-state';

export const OFFLINE_TITLE = "Can't reach your Baikal server";
export const OFFLINE_TEXT = "Your changes are kept on this computer and sync automatically when it's back.";

type SyncActions = Pick<UiActions, 'init' | 'sync' | 'connect' | 'signOut' | 'loadSettings' | 'saveSettings'>;

export function syncActions(ctx: StoreContext): SyncActions {
  const { api, listen, toasts, storage, readSnapshot } = ctx.deps;
  let started: Promise<void> | undefined;

  const loadSettings = async (): Promise<void> => {
    try {
      ctx.set({ settings: await api.getSettings() });
    } catch {
      // The settings stay as they were.
    }
  };

  const start = async (): Promise<void> => {
    const subscribed = listen('sync-status', (status) => ctx.set({ status }));
    const askStatus = () => api.getStatus().then((status) => ctx.set({ status }));
    let status: Promise<void> | null = null;
    if (ctx.deps.readFirstPart) {
      // The first screen drawn from its own part of the data (with the status beside it), painted
      // before the whole snapshot is read; events wait for the whole one as without it. The status
      // is asked right behind the subscription, not after its answer: both are sent in this turn,
      // in this order, and the program takes a page's calls in the order they were sent.
      status = askStatus();
      // Its failure fails the start below; until then it is no unhandled rejection.
      status.catch(() => {});
    }
    await subscribed;
    if (ctx.deps.readFirstPart && status) {
      const first = await ctx.deps.readFirstPart();
      // The page's own timing marks, read by the bench beside the one of the first drawing.
      if (first) performance.mark('quorvel-first-part-read');
      if (first) await status.catch(() => {});
      if (first && showFirstPart(ctx, first)) {
        performance.mark('quorvel-first-part-shown');
        await ctx.deps.afterPaint?.();
        ctx.deps.keepFirstScreen?.(first);
      }
    }
    const [snapshot] = await Promise.all([readSnapshot(), status ?? askStatus()]);
    applySnapshot(ctx, snapshot);
    ctx.set({ ready: true, firstPart: false });
    performance.mark('quorvel-whole-snapshot-applied');
    const { view, lists, savedSearches } = ctx.get();
    // In the state only: the stored view stays until the next change of view.
    if (!viewIsValid(view, lists, savedSearches)) ctx.set({ view: 'today' });
    void loadSettings();
    await followEvents(ctx);
  };

  return {
    init() {
      started ??= start();
      return started;
    },

    async sync(manual = false) {
      const { account, status, ready } = ctx.get();
      // Not before the whole snapshot is in: a first part is no state to apply changes to.
      if (!ready || account === null || status.state === 'syncing') return;
      let result;
      try {
        result = await api.syncNow();
      } catch (error) {
        if (manual) errorToast(toasts, messageOf(error));
        return;
      }
      await applyChanges(ctx, result.changes);
      showNotices(toasts, result.notices);
      if (!manual || !result.error) return;
      // The state of a failed run arrives by "sync-status"; whatever the page holds now decides.
      if (ctx.get().status.state === 'offline') {
        toasts.show('warning', OFFLINE_TITLE, { description: OFFLINE_TEXT });
      } else {
        errorToast(toasts, result.error);
      }
    },

    async connect(args: ConnectArgs) {
      const result = await api.connect(args);
      await applyChanges(ctx, result.changes);
      if (result.error) errorToast(toasts, result.error);
      if (typeof readPref<unknown>('default-list', null, storage) !== 'string') {
        // The first writable list as the sidebar shows it, not as the server listed it.
        const first = sortLists(result.changes.lists).find((l) => !l.readOnly);
        if (first) writePref('default-list', first.id, storage);
      }
    },

    async signOut() {
      try {
        await applyChanges(ctx, await api.signOut());
        ctx.set({ selectedId: null, view: 'today' });
      } catch (error) {
        errorToast(toasts, messageOf(error));
      }
    },

    loadSettings,

    async saveSettings(patch: SettingsPatch) {
      const settings = ctx.get().settings;
      if (settings === null) return;
      ctx.set({ settings: { ...settings, ...patch } });
      try {
        ctx.set({ settings: await api.updateSettings(patch) });
      } catch (error) {
        errorToast(toasts, messageOf(error));
        void loadSettings();
      }
    },
  };
}
