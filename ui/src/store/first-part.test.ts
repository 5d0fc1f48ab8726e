import { describe, expect, it } from 'vitest';
import type { FirstPart } from '@/bridge/first-part';
import type { Snapshot } from '@/bridge/records';
import { task } from '@/logic/test-tasks';
import type { Listen, StoreDeps } from './context';
import { createUiStore } from './ui-store';
import { FakeApi, FakeEvents, ToastRecorder, flush, list, memoryStorage, snapshot, started, status, type TestStore } from './test-support';

/** A store whose start reads `part` first and paints when the test says. */
function storeWithPart(part: FirstPart | null, listen?: Listen) {
  const fake = new FakeApi();
  const events = new FakeEvents();
  const toasts = new ToastRecorder();
  const storage = memoryStorage({ 'quorvel-view': JSON.stringify('list:L1') });
  let paint!: () => void;
  const painted = new Promise<void>((resolve) => (paint = resolve));
  const deps: StoreDeps = {
    api: fake.api,
    readSnapshot: () => fake.api.getSnapshot(),
    readFirstPart: () => Promise.resolve(part),
    afterPaint: () => painted,
    listen: listen ?? events.listen,
    toasts,
    storage,
    randomId: () => '00000000-0000-4000-8000-000000000001',
  };
  const t: TestStore = { store: createUiStore(deps), fake, events, toasts, storage };
  return { t, paint };
}

/** The state's values (its actions left out). */
function values(t: TestStore): unknown {
  return JSON.parse(JSON.stringify(t.store.getState())) as unknown;
}

const parent = task({ id: 'p', uid: 'p', listId: 'L1', summary: 'Plan' });
const child = task({ id: 'c', uid: 'c', listId: 'L1', parentUid: 'p', summary: 'Step' });
const other = task({ id: 'o', uid: 'o', listId: 'L1', summary: 'Other' });
const conflict = { id: 'o', listId: 'L1', mine: other, theirs: { ...other, summary: 'Theirs' }, at: '2026-01-01T00:00:00Z' };
const whole: Snapshot = snapshot(5, { lists: [list('L1'), list('L2')], tasks: [parent, child, other], conflicts: [conflict], pending: 2 });

/** The whole snapshot alone, as a start without a first part ends. */
async function wholeAlone(): Promise<unknown> {
  const { t, paint } = storeWithPart(null);
  paint();
  await started(t, whole, status({ pending: 2 }));
  return values(t);
}

describe('the start from a first part', () => {
  it.each<[string, FirstPart]>([
    ['the screen of the opened view', { view: 'list:L1', snapshot: { ...whole, tasks: [parent, child] } }],
    // Read after a change the whole snapshot does not hold yet: its revision is not taken.
    ['a part newer than the whole snapshot', { view: 'list:L1', snapshot: { ...whole, revision: 6, tasks: [{ ...parent, summary: 'Renamed' }] } }],
    ['a part of another view', { view: 'today', snapshot: { ...whole, tasks: [other] } }],
    ['a part of a signed-out store', { view: 'list:L1', snapshot: { ...whole, account: null } }],
    ['a part whose list is gone', { view: 'list:L1', snapshot: { ...whole, lists: [list('L2')] } }],
  ])('ends as the whole snapshot alone: %s', async (_name, part) => {
    const { t, paint } = storeWithPart(part);
    const done = t.store.getState().init();
    await flush();
    await t.fake.answer('get_status', status({ pending: 2 }));
    await flush();
    // The whole snapshot is read once the first part, if shown, has been painted.
    const shown = t.store.getState().firstPart;
    expect(t.fake.callsOf('get_snapshot')).toHaveLength(shown ? 0 : 1);
    paint();
    await flush();
    await t.fake.answer('get_snapshot', whole);
    await done;
    await t.fake.answer('get_settings', null);
    expect(values(t)).toEqual(await wholeAlone());
  });

  it('asks for the status right behind the subscription to its changes, before that is answered', async () => {
    let subscribe!: () => void;
    let askedBefore = -1;
    const { t, paint } = storeWithPart({ view: 'list:L1', snapshot: { ...whole, tasks: [parent] } }, (event) => {
      if (event !== 'sync-status') return Promise.resolve(() => {});
      askedBefore = t.fake.callsOf('get_status').length;
      return new Promise((resolve) => (subscribe = () => resolve(() => {})));
    });
    const done = t.store.getState().init();
    await flush();
    expect(askedBefore).toBe(0);
    expect(t.fake.callsOf('get_status')).toHaveLength(1);
    await t.fake.answer('get_status', status({ pending: 2 }));
    expect(t.store.getState().firstPart).toBe(false);
    subscribe();
    await flush();
    expect(t.store.getState()).toMatchObject({ firstPart: true, status: { pending: 2 } });
    paint();
    await flush();
    await t.fake.answer('get_snapshot', whole);
    await done;
    expect(t.store.getState()).toMatchObject({ ready: true, revision: 5 });
  });

  it('holds back what needs the whole data while only the first part is in', async () => {
    const part: FirstPart = { view: 'list:L1', snapshot: { ...whole, tasks: [parent, child] }, text: '' };
    const { t, paint } = storeWithPart(part);
    const done = t.store.getState().init();
    await flush();
    await t.fake.answer('get_status', status());
    await flush();
    expect(t.store.getState()).toMatchObject({ firstPart: true, ready: false, revision: 0, conflicts: [conflict] });
    expect(Object.keys(t.store.getState().tasks).sort()).toEqual(['c', 'p']);
    await t.store.getState().sync(true);
    expect(t.fake.callsOf('sync_now')).toEqual([]);
    // Events are followed from the whole snapshot on, as without a first part.
    expect(t.events.subscribed).toEqual(['sync-status']);
    paint();
    await flush();
    await t.fake.answer('get_snapshot', whole);
    await done;
    expect(t.store.getState()).toMatchObject({ firstPart: false, ready: true, revision: 5 });
  });
});
