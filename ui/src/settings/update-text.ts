// The line of the Updates section that follows the version, for a copy that updates itself.
import { sinceText } from '@/lib/date-labels';
import type { UpdaterState } from '@/store/updater-store';

export const RELEASE_NOTE = 'Updates come from the Quorvel release page.';

export function updatePhaseText(state: Pick<UpdaterState, 'phase' | 'version' | 'progress' | 'error' | 'lastChecked'>, now: Date): string {
  const version = state.version ?? '';
  switch (state.phase) {
    case 'checking':
      return 'Checking for updates…';
    case 'downloading':
      return state.progress === null
        ? `Downloading version ${version}…`
        : `Downloading version ${version} · ${Math.round(state.progress * 100)}%`;
    case 'ready':
      return `Version ${version} is ready to install.`;
    case 'installing':
      return `Installing version ${version}…`;
    case 'error':
      return `Couldn't check for updates: ${state.error ?? ''}`;
    default:
      return state.lastChecked === null ? RELEASE_NOTE : `Up to date · checked ${sinceText(state.lastChecked, now)}`;
  }
}
