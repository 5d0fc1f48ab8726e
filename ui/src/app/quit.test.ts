import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createQuit, type QuitDeps } from './quit';

function setup(inflight: number) {
  const state = { inflight };
  const listeners = new Set<() => void>();
  const log: string[] = [];
  const quit = vi.fn(async () => void log.push('quit'));
  const deps: QuitDeps = {
    blurActive: () => void log.push('blur'),
    inflight: () => state.inflight,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    quit,
    setTimeout: (callback, ms) => setTimeout(callback, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  };
  const setInflight = (n: number) => {
    state.inflight = n;
    listeners.forEach((l) => l());
  };
  return { quitPage: createQuit(deps), quit, log, setInflight, listeners };
}

describe('quit', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('blurs the field and quits at once when nothing is in flight', async () => {
    const { quitPage, log } = setup(0);
    const done = quitPage();
    await vi.advanceTimersByTimeAsync(0);
    await done;
    expect(log).toEqual(['blur', 'quit']);
  });

  it('waits for the requests under way, then quits', async () => {
    const { quitPage, quit, setInflight, listeners } = setup(2);
    void quitPage();
    await vi.advanceTimersByTimeAsync(1500);
    setInflight(1);
    await vi.advanceTimersByTimeAsync(0);
    expect(quit).not.toHaveBeenCalled();
    setInflight(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(quit).toHaveBeenCalledTimes(1);
    expect(listeners.size).toBe(0);
  });

  it('waits for a request that leaving the field started', async () => {
    const { quitPage, quit, setInflight } = setup(0);
    void quitPage();
    setInflight(1);
    await vi.advanceTimersByTimeAsync(100);
    expect(quit).not.toHaveBeenCalled();
    setInflight(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(quit).toHaveBeenCalledTimes(1);
  });

  it('quits after 2 s when a request never ends', async () => {
    const { quitPage, quit } = setup(1);
    void quitPage();
    await vi.advanceTimersByTimeAsync(1999);
    expect(quit).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(quit).toHaveBeenCalledTimes(1);
  });

  it('quits once for presses while waiting', async () => {
    const { quitPage, quit, log } = setup(1);
    void quitPage();
    void quitPage();
    await vi.advanceTimersByTimeAsync(2000);
    expect(quit).toHaveBeenCalledTimes(1);
    expect(log.filter((l) => l === 'blur')).toHaveLength(1);
  });

  it('lets a failed quit be tried again', async () => {
    const { quitPage, quit } = setup(0);
    quit.mockRejectedValueOnce(new Error('no'));
    const first = quitPage();
    await vi.advanceTimersByTimeAsync(0);
    await first;
    const second = quitPage();
    await vi.advanceTimersByTimeAsync(0);
    await second;
    expect(quit).toHaveBeenCalledTimes(2);
  });
});
