import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// A page whose frames and timers the test runs by hand.
function page(visibilityState: DocumentVisibilityState) {
  const doc = Object.assign(new EventTarget(), { visibilityState });
  const frames: (() => void)[] = [];
  const tasks: (() => void)[] = [];
  const mark = vi.fn();
  vi.stubGlobal('document', doc);
  vi.stubGlobal('requestAnimationFrame', (callback: () => void) => frames.push(callback));
  vi.stubGlobal('setTimeout', (callback: () => void) => tasks.push(callback));
  vi.stubGlobal('performance', { mark });
  const show = () => {
    doc.visibilityState = 'visible';
    doc.dispatchEvent(new Event('visibilitychange'));
  };
  const runFrame = () => {
    for (const frame of frames.splice(0)) frame();
    for (const task of tasks.splice(0)) task();
  };
  return { frames, mark, show, runFrame };
}

describe('markFirstDrawn', () => {
  beforeEach(() => vi.resetModules());
  afterEach(() => vi.unstubAllGlobals());

  it('marks after the next frame of a shown page, once', async () => {
    const { markFirstDrawn, FIRST_DRAWN_MARK } = await import('./first-drawn-mark');
    const p = page('visible');
    markFirstDrawn();
    markFirstDrawn();
    expect(p.mark).not.toHaveBeenCalled();
    p.runFrame();
    expect(p.mark.mock.calls).toEqual([[FIRST_DRAWN_MARK]]);
  });

  it('marks a hidden page only after the first frame once its window is shown', async () => {
    const { markFirstDrawn, FIRST_DRAWN_MARK } = await import('./first-drawn-mark');
    const p = page('hidden');
    markFirstDrawn();
    // A frame callback run while hidden is no painted frame.
    expect(p.frames).toHaveLength(0);
    p.runFrame();
    expect(p.mark).not.toHaveBeenCalled();
    p.show();
    expect(p.mark).not.toHaveBeenCalled();
    p.runFrame();
    expect(p.mark.mock.calls).toEqual([[FIRST_DRAWN_MARK]]);
  });
});
