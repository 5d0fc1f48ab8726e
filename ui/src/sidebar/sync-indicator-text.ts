// What the synchronisation indicator shows for the sync status: its kind (the icon) and its text,
// and its tooltip.
import type { SyncStatus } from '@/bridge/records';
import { sinceText } from '@/lib/date-labels';

export type IndicatorKind = 'syncing' | 'offline' | 'auth' | 'error' | 'pending' | 'synced';

function changes(n: number): string {
  return `${n} change${n === 1 ? '' : 's'}`;
}

export function syncIndicatorRow(status: SyncStatus, lastSync: string | null, now: Date): { kind: IndicatorKind; text: string } {
  const n = status.pending;
  switch (status.state) {
    case 'syncing':
      return { kind: 'syncing', text: 'Syncing…' };
    case 'offline':
      return { kind: 'offline', text: n > 0 ? `Offline · ${changes(n)} waiting` : 'Offline' };
    case 'auth-required':
      return { kind: 'auth', text: 'Sign in required' };
    case 'error':
      return { kind: 'error', text: 'Sync problem' };
  }
  if (n > 0) return { kind: 'pending', text: `${changes(n)} to sync` };
  return { kind: 'synced', text: `Synced ${sinceText(lastSync, now)}` };
}

export function syncIndicatorTooltip(status: SyncStatus): string {
  if (status.message) return status.message;
  if (status.state === 'auth-required') return 'Open settings to sign in';
  return 'Click to sync now (F5)';
}
