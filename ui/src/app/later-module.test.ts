import { afterEach, describe, expect, it, vi } from 'vitest';
import { laterModule, loadAfterFirstFrame, loadedLater } from './later-module';

describe('laterModule', () => {
  it('loads once, tells its subscribers, and tries again after a failure', async () => {
    const importer = vi.fn().mockRejectedValueOnce(new Error('gone')).mockResolvedValue({ name: 'screens' });
    const module = laterModule(importer);
    const told = vi.fn();
    module.subscribe(told);
    expect(module.current()).toBeNull();

    await expect(module.load()).rejects.toThrow('gone');
    expect(module.current()).toBeNull();
    await Promise.all([module.load(), module.load()]);
    expect(module.current()).toEqual({ name: 'screens' });
    expect(importer).toHaveBeenCalledTimes(2);
    expect(told).toHaveBeenCalledTimes(1);
  });
});

describe('loadedLater', () => {
  it('settles with the module once another request has loaded it, asking for nothing itself', async () => {
    const importer = vi.fn().mockResolvedValue({ name: 'features' });
    const module = laterModule(importer);
    const waiting = loadedLater(module);
    await Promise.resolve();
    expect(importer).not.toHaveBeenCalled();
    await module.load();
    await expect(waiting).resolves.toEqual({ name: 'features' });
    await expect(loadedLater(module)).resolves.toEqual({ name: 'features' });
    expect(importer).toHaveBeenCalledTimes(1);
  });
});

describe('loadAfterFirstFrame', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  function setUp() {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const frames: (() => void)[] = [];
    vi.stubGlobal('requestAnimationFrame', (callback: () => void) => frames.push(callback));
    vi.stubGlobal('cancelAnimationFrame', () => {});
    const importer = vi.fn().mockResolvedValue({});
    return { frames, importer, module: laterModule(importer) };
  }

  it.each([
    ['after the first frame (and the task after it)', true, 0],
    ['after the fallback when no frame comes', false, 2000],
  ])('loads %s, once', (_name, frame, wait) => {
    const { frames, importer, module } = setUp();
    loadAfterFirstFrame([module], 2000);
    if (frame) frames[0]!();
    vi.advanceTimersByTime(wait > 0 ? wait - 1 : 0);
    expect(importer).toHaveBeenCalledTimes(frame ? 1 : 0);
    vi.advanceTimersByTime(2000);
    expect(importer).toHaveBeenCalledTimes(1);
  });

  it('loads nothing once stopped', () => {
    const { frames, importer, module } = setUp();
    loadAfterFirstFrame([module], 2000)();
    frames[0]?.();
    vi.advanceTimersByTime(5000);
    expect(importer).not.toHaveBeenCalled();
  });
});
