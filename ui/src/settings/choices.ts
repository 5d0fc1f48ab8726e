// The settings dialog's fixed tables and texts: sync intervals, automatic reminders, the keyboard
// shortcut help, the install-kind texts, the close-to-tray hint and the sign-out warning.
import type { SettingsView } from '@/bridge/records';
import { shortcutKeycaps } from '@/logic/accelerator';

export const syncIntervalChoices: readonly { value: number; label: string }[] = [
  { value: 1, label: 'Every minute' },
  { value: 5, label: 'Every 5 minutes' },
  { value: 15, label: 'Every 15 minutes' },
  { value: 30, label: 'Every 30 minutes' },
  { value: 0, label: 'Only manually' },
];

export const automaticReminderChoices: readonly { value: string; label: string; offset: number | null }[] = [
  { value: 'off', label: 'No automatic reminder', offset: null },
  { value: '0', label: 'At the due time', offset: 0 },
  { value: '-300', label: '5 minutes before', offset: -300 },
  { value: '-900', label: '15 minutes before', offset: -900 },
  { value: '-1800', label: '30 minutes before', offset: -1800 },
  { value: '-3600', label: '1 hour before', offset: -3600 },
];

/** The choice showing a stored offset; "off" for one that matches no choice. */
export function automaticReminderValue(offset: number | null): string {
  return automaticReminderChoices.find((c) => c.offset === offset)?.value ?? 'off';
}

/**
 * Key caps, then meaning. `quickAddKeys` are the caps of the quick-add shortcut in force (the
 * default when not known); null leaves its row out: none is set, or the desktop did not take it.
 */
export function shortcutHelp(
  superKeyLabel: string,
  quickAddKeys: string | null = `${superKeyLabel} Alt N`,
): readonly [string, string][] {
  const rows: [string, string][] = [
    ['N', 'New task'],
    [quickAddKeys ?? '', 'Quick add anywhere'],
    ['Ctrl K', 'Command palette / jump to task'],
    ['Ctrl F', 'Search'],
    ['↑ ↓', 'Move selection'],
    ['Space', 'Complete / reopen'],
    ['I', 'In progress'],
    ['Alt ↑ ↓', 'Move up / down'],
    ['Alt → ←', 'Indent / outdent'],
    ['Enter', 'Edit title'],
    ['1 2 3 0', 'Set priority'],
    ['T / M', 'Due today / tomorrow'],
    ['Del', 'Delete'],
    ['Ctrl Z', 'Undo delete'],
    ['Ctrl H', 'Show / hide completed'],
    ['Ctrl Q', 'Quit Quorvel'],
    ['Ctrl 1…9', 'Switch list'],
    ['Ctrl B', 'Toggle sidebar'],
    ['F5', 'Sync now'],
  ];
  return quickAddKeys === null ? rows.filter(([, meaning]) => meaning !== 'Quick add anywhere') : rows;
}

/** The caps of the quick-add row for these settings: undefined while they are not known. */
export function quickAddHelpKeys(settings: SettingsView | null, superKeyLabel: string): string | null | undefined {
  if (!settings) return undefined;
  if (settings.quickAddShortcut === null || settings.shortcutError) return null;
  return shortcutKeycaps(settings.quickAddShortcut, superKeyLabel).join(' ');
}

const PACKAGE_MANAGER_TEXT = 'Update it the way you installed it, e.g. with your package manager.';

/** What a copy that cannot update itself says about updating, by how it was installed. */
export function installKindText(kind: string | null | undefined): string {
  // A copy installed from a Linux package is updated by the package manager, like an AppImage.
  if (kind === 'appimage' || kind === 'linux') return PACKAGE_MANAGER_TEXT;
  if (kind === 'nix') return 'This copy is managed by Nix: update it with nixos-rebuild, home-manager or nix profile upgrade.';
  return 'Automatic updates are available when Quorvel is installed with the setup program; the portable version is updated by downloading a new copy.';
}

/** The sign-out warning, with the count of unsynced changes when there are any. */
export function signOutText(pending: number): string {
  const count = pending > 0 ? ` (${pending})` : '';
  return `Your tasks stay on the server. Changes that haven't been synced yet${count} will be lost.`;
}

/** The close-to-tray switch's hint: it points at the tray icon only while a desktop shows one. */
export function closeToTrayHint(trayShown: boolean): string {
  return trayShown
    ? 'Reminders and quick add keep working. Quit from the Quorvel icon next to the clock.'
    : 'Reminders and quick add keep working. Start Quorvel again to bring the window back, and quit with Ctrl+Q.';
}
