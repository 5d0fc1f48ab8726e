import { afterEach, describe, expect, it, vi } from 'vitest';
import { createReadySignal, READY_TIMER_MS, signalReady } from './ready';

// A hand-driven frame and timer queue: the test decides what fires and in which order.
function harness(send: () => Promise<unknown> = () => Promise.resolve(null), hidden = false) {
  const frames: (() => void)[] = [];
  const timers: { callback: () => void; ms: number }[] = [];
  let sent = 0;
  const signal = createReadySignal({
    hidden: () => hidden,
    requestFrame: (callback) => frames.push(callback),
    setTimer: (callback, ms) => timers.push({ callback, ms }),
    send: () => {
      sent += 1;
      return send();
    },
  });
  return { signal, frames, timers, sent: () => sent };
}

describe('createReadySignal', () => {
  it.each([
    ['frame first', ['frame', 'timer']],
    ['timer first', ['timer', 'frame']],
    ['only the timer (a hidden view draws no frame)', ['timer']],
    ['only the frame', ['frame']],
  ])('sends window_ready exactly once: %s', (_name, order) => {
    const h = harness();
    h.signal();
    expect(h.sent()).toBe(0);
    for (const which of order) (which === 'frame' ? h.frames[0]! : h.timers[0]!.callback)();
    expect(h.sent()).toBe(1);
  });

  it('schedules one frame and one 60 ms timer, however often it is called', () => {
    const h = harness();
    h.signal();
    h.signal();
    expect(h.frames).toHaveLength(1);
    expect(h.timers.map((t) => t.ms)).toEqual([READY_TIMER_MS]);
    expect(READY_TIMER_MS).toBe(60);
  });

  it('sends at once from a hidden page, which draws no frame until its window is shown', () => {
    const h = harness(undefined, true);
    h.signal();
    h.signal();
    expect(h.sent()).toBe(1);
    expect(h.frames).toHaveLength(0);
    expect(h.timers).toHaveLength(0);
  });

  it('ignores a failed send', async () => {
    const h = harness(() => Promise.reject('no window'));
    h.signal();
    h.timers[0]!.callback();
    await Promise.resolve();
    expect(h.sent()).toBe(1);
  });

  it.each([
    ['signalled before it followed its events: once more, after the first', ['signal', 'following'], 2],
    ['signalled before, its frame still pending: the first goes, then the second', ['signal-pending', 'following'], 2],
    ['followed before it signalled: once', ['following', 'signal'], 1],
  ])('the notice handed over on the signal reaches a page that follows: %s', async (_name, order, sends) => {
    const h = harness();
    for (const step of order) {
      if (step === 'following') h.signal.following();
      else {
        h.signal();
        if (step === 'signal') h.timers[0]!.callback();
      }
    }
    h.signal.following();
    h.frames[0]?.();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(h.sent()).toBe(sends);
  });
});

describe('signalReady', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('posts a hidden page\'s signal before it returns, so the window is shown while the page goes on', () => {
    const invoke = vi.fn(() => Promise.resolve(null));
    vi.stubGlobal('window', { __QUORVEL__: { invoke }, addEventListener: () => {} });
    vi.stubGlobal('document', { visibilityState: 'hidden' });
    signalReady();
    expect(invoke).toHaveBeenCalledWith('window_ready', {});
  });
});
