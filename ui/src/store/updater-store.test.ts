import { describe, expect, it, vi } from 'vitest';
import type { DownloadEvent, UpdateInfo } from '@/bridge/shell';
import { createUpdaterStore, type UpdatePhase } from './updater-store';
import { flush, memoryStorage, ToastRecorder } from './test-support';

interface Script {
  supported?: boolean | 'fails';
  check?: UpdateInfo | null | 'fails';
  events?: DownloadEvent[];
  download?: 'fails';
  install?: 'fails';
  shell?: boolean;
}

/** An updater whose answers follow the script; `steps` records what it was asked, in order. */
function scripted(script: Script = {}) {
  const steps: string[] = [];
  const phases: UpdatePhase[] = [];
  const progress: (number | null)[] = [];
  const toasts = new ToastRecorder();
  const storage = memoryStorage();
  const fail = (text: string) => Promise.reject(text);
  const shell = {
    updater: {
      check: () => (steps.push('check'), script.check === 'fails' ? fail('no manifest') : Promise.resolve(script.check ?? null)),
      download: (onEvent: (e: DownloadEvent) => void) => {
        steps.push('download');
        for (const e of script.events ?? []) onEvent(e);
        return script.download === 'fails' ? fail('bad signature') : Promise.resolve();
      },
      install: () => (steps.push('install'), script.install === 'fails' ? fail('installer refused') : Promise.resolve()),
    },
    restart: () => (steps.push('restart'), Promise.resolve()),
  };
  const store = createUpdaterStore({
    shell: script.shell === false ? undefined : (shell as never),
    updatesSupported: () => (steps.push('updates_supported'), script.supported === 'fails' ? fail('x') : Promise.resolve(script.supported ?? true)),
    prepareForUpdate: () => (steps.push('prepare_for_update'), Promise.resolve()),
    toasts,
    storage,
  });
  store.subscribe((s, old) => {
    if (s.phase !== old.phase) phases.push(s.phase);
    if (s.progress !== old.progress) progress.push(s.progress);
  });
  return { store, steps, phases, progress, toasts, storage };
}

describe('detectSupport', () => {
  it.each<[Script, boolean]>([
    [{ supported: true }, true],
    [{ supported: false }, false],
    [{ supported: 'fails' }, false],
    [{ shell: false }, false],
  ])('%j gives %s, asked once', async (script, supported) => {
    const u = scripted(script);
    await u.store.getState().detectSupport();
    await u.store.getState().detectSupport();
    expect(u.store.getState().supported).toBe(supported);
    expect(u.steps.filter((s) => s === 'updates_supported').length).toBe(script.shell === false ? 0 : 1);
  });
});

describe('check', () => {
  it('does nothing while not supported', async () => {
    const u = scripted({ supported: false, check: { version: '1.1.0' } });
    await u.store.getState().detectSupport();
    await u.store.getState().check(true);
    expect(u.steps).toEqual(['updates_supported']);
  });

  it('no update: idle again, "Quorvel is up to date" only for a manual check', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(1_780_000_000_000);
    const u = scripted();
    await u.store.getState().detectSupport();
    expect(u.store.getState().lastChecked).toBeNull();
    await u.store.getState().check(false);
    expect(u.store.getState().lastChecked).toBe(1_780_000_000_000);
    vi.useRealTimers();
    expect(u.toasts.shown).toEqual([]);
    await u.store.getState().check(true);
    expect(u.phases).toEqual(['checking', 'idle', 'checking', 'idle']);
    expect(u.toasts.titles()).toEqual(['Quorvel is up to date']);
  });

  it('an update downloads with progress and ends ready with its toast', async () => {
    const u = scripted({
      check: { version: '1.2.0' },
      events: [
        { kind: 'started', contentLength: 200 },
        { kind: 'progress', chunkLength: 50 },
        { kind: 'progress', chunkLength: 200 },
        { kind: 'finished' },
      ],
    });
    await u.store.getState().detectSupport();
    await u.store.getState().check(false);
    expect(u.phases).toEqual(['checking', 'downloading', 'ready']);
    expect(u.progress).toEqual([0.25, 1]);
    expect(u.store.getState()).toMatchObject({ version: '1.2.0', progress: 1, error: null });
    expect(u.toasts.last()).toMatchObject({
      title: 'Quorvel 1.2.0 is ready',
      options: { id: 'update-ready', description: 'Restart the app to finish updating. Your tasks are kept.', duration: 20000, action: { label: 'Restart now' } },
    });
  });

  it('without a reported size the progress stays unknown', async () => {
    const u = scripted({ check: { version: '1.2.0' }, events: [{ kind: 'started', contentLength: null }, { kind: 'progress', chunkLength: 10 }] });
    await u.store.getState().detectSupport();
    await u.store.getState().check(false);
    expect(u.progress).toEqual([1]);
  });

  it('while ready a check only shows the toast again, when manual', async () => {
    const u = scripted({ check: { version: '1.2.0' } });
    await u.store.getState().detectSupport();
    await u.store.getState().check(false);
    await u.store.getState().check(false);
    expect(u.toasts.shown).toHaveLength(1);
    await u.store.getState().check(true);
    expect(u.toasts.shown).toHaveLength(2);
    expect(u.steps.filter((s) => s === 'check')).toHaveLength(1);
  });

  it.each([
    [{ check: 'fails' as const }, 'no manifest'],
    [{ check: { version: '1.2.0' }, download: 'fails' as const }, 'bad signature'],
  ])('a failure: phase error, a toast only when manual (%j)', async (script, message) => {
    const u = scripted(script);
    await u.store.getState().detectSupport();
    await u.store.getState().check(false);
    expect(u.store.getState()).toMatchObject({ phase: 'error', error: message });
    expect(u.toasts.shown).toEqual([]);
    await u.store.getState().check(true);
    expect(u.toasts.shown).toEqual([{ kind: 'error', title: `Couldn't update: ${message}`, options: undefined }]);
  });

  it('a check under way is not started twice', async () => {
    const u = scripted();
    await u.store.getState().detectSupport();
    const first = u.store.getState().check(false);
    await u.store.getState().check(true);
    await first;
    expect(u.steps.filter((s) => s === 'check')).toHaveLength(1);
  });
});

describe('install', () => {
  it('does nothing before a download', async () => {
    const u = scripted();
    await u.store.getState().detectSupport();
    await u.store.getState().install();
    expect(u.steps).toEqual(['updates_supported']);
  });

  it('prepares, installs, then restarts; the ready toast runs it', async () => {
    const u = scripted({ check: { version: '1.2.0' } });
    await u.store.getState().detectSupport();
    await u.store.getState().check(false);
    u.toasts.last()!.options!.action!.onClick();
    await flush();
    expect(u.steps.slice(-3)).toEqual(['prepare_for_update', 'install', 'restart']);
    expect(u.store.getState().phase).toBe('installing');
  });

  it('a failed install returns to ready, keeps the download and can be tried again', async () => {
    const u = scripted({ check: { version: '1.2.0' }, install: 'fails' });
    await u.store.getState().detectSupport();
    await u.store.getState().check(false);
    await u.store.getState().install();
    expect(u.store.getState()).toMatchObject({ phase: 'ready', error: 'installer refused' });
    expect(u.toasts.last()).toEqual({ kind: 'error', title: "Couldn't install the update: installer refused", options: undefined });
    await u.store.getState().install();
    expect(u.steps.filter((s) => s === 'install')).toHaveLength(2);
    expect(u.steps).not.toContain('restart');
  });
});

describe('setAutoCheck', () => {
  it('stores the flag', () => {
    const u = scripted();
    expect(u.store.getState().autoCheck).toBe(true);
    u.store.getState().setAutoCheck(false);
    expect(u.store.getState().autoCheck).toBe(false);
    expect(u.storage.getItem('quorvel-auto-update')).toBe('false');
  });
});
