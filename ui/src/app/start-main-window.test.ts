import { describe, expect, it } from 'vitest';
import { flush, makeStore, snapshot, status } from '@/store/test-support';
import { startMainWindow } from './start-main-window';

function recorder() {
  const steps: string[] = [];
  let release!: () => void;
  const sent = new Promise<void>((resolve) => (release = resolve));
  return {
    steps,
    release,
    deps: {
      signalReady: () => void steps.push('ready'),
      signalFollowing: () => void steps.push('following'),
      readySent: () => sent,
    },
  };
}

describe('startMainWindow', () => {
  it('signals ready, and syncs only once the signal has gone out; a second start does nothing more', async () => {
    const t = makeStore();
    const r = recorder();
    const start = startMainWindow(t.store, r.deps);
    expect(startMainWindow(t.store, r.deps)).toBe(start);
    await flush();
    await t.fake.answer('get_snapshot', snapshot(1));
    await t.fake.answer('get_status', status());
    expect(r.steps).toEqual(['following', 'ready']);
    expect(t.fake.callsOf('sync_now')).toEqual([]);
    r.release();
    await start;
    expect(t.fake.callsOf('sync_now')).toHaveLength(1);
    expect(t.fake.callsOf('get_snapshot')).toHaveLength(1);
  });

  it('signals ready as soon as the first screen is drawn from its own part of the data', async () => {
    const t = makeStore();
    const r = recorder();
    const start = startMainWindow(t.store, r.deps);
    await flush();
    t.store.setState({ firstPart: true });
    expect(r.steps).toEqual(['ready']);
    await t.fake.answer('get_snapshot', snapshot(1));
    await t.fake.answer('get_status', status());
    r.release();
    await start;
    // Once it follows its events it says so, for the notice the program hands over on the signal.
    expect(r.steps[0]).toBe('ready');
    expect(r.steps.filter((step) => step === 'following')).toHaveLength(1);
    expect(t.fake.callsOf('sync_now')).toHaveLength(1);
  });

  it('signed out: ready, no sync', async () => {
    const t = makeStore();
    const r = recorder();
    r.release();
    const start = startMainWindow(t.store, r.deps);
    await flush();
    await t.fake.answer('get_snapshot', snapshot(1, { account: null }));
    await t.fake.answer('get_status', status({ state: 'signed-out' }));
    await start;
    expect(r.steps).toEqual(['following', 'ready']);
    expect(t.fake.callsOf('sync_now')).toEqual([]);
  });

  it('a failed init still signals ready and rejects with its text', async () => {
    const t = makeStore();
    const r = recorder();
    const start = startMainWindow(t.store, r.deps);
    await flush();
    await t.fake.fail('get_snapshot', 'The cache could not be read');
    await expect(start).rejects.toThrow('The cache could not be read');
    expect(r.steps).toEqual(['ready']);
  });
});
