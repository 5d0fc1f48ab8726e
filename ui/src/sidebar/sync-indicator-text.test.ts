import { describe, expect, it } from 'vitest';
import type { SyncStatus } from '@/bridge/records';
import { syncIndicatorRow, syncIndicatorTooltip } from './sync-indicator-text';

const now = new Date('2025-03-05T10:00:00Z');
const status = (over: Partial<SyncStatus>): SyncStatus => ({ state: 'idle', message: null, lastSync: null, pending: 0, ...over });

describe('syncIndicatorRow', () => {
  it.each<[Partial<SyncStatus>, string | null, string, string]>([
    [{ state: 'syncing', pending: 3 }, null, 'syncing', 'Syncing…'],
    [{ state: 'offline', pending: 1 }, null, 'offline', 'Offline · 1 change waiting'],
    [{ state: 'offline', pending: 2 }, null, 'offline', 'Offline · 2 changes waiting'],
    [{ state: 'offline' }, null, 'offline', 'Offline'],
    [{ state: 'auth-required', pending: 2 }, null, 'auth', 'Sign in required'],
    [{ state: 'error' }, null, 'error', 'Sync problem'],
    [{ pending: 1 }, null, 'pending', '1 change to sync'],
    [{ state: 'signed-out', pending: 4 }, null, 'pending', '4 changes to sync'],
    [{}, '2025-03-05T09:59:40Z', 'synced', 'Synced just now'],
    [{}, '2025-03-05T09:55:00Z', 'synced', 'Synced 5 min ago'],
    [{}, null, 'synced', 'Synced never'],
  ])('%j, last %s: %s %s', (over, last, kind, text) => expect(syncIndicatorRow(status(over), last, now)).toEqual({ kind, text }));
});

describe('syncIndicatorTooltip', () => {
  it.each<[Partial<SyncStatus>, string]>([
    [{ state: 'error', message: 'Server unreachable' }, 'Server unreachable'],
    [{ state: 'auth-required' }, 'Open settings to sign in'],
    [{ state: 'auth-required', message: 'Password rejected' }, 'Password rejected'],
    [{}, 'Click to sync now (F5)'],
  ])('%j', (over, text) => expect(syncIndicatorTooltip(status(over))).toBe(text));
});
