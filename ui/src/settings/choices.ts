// The settings dialog's fixed tables and texts: sync intervals, the choice shown for an automatic
// reminder, the keyboard shortcut help, the install-kind texts, the close-to-tray hint and the
// sign-out warning.
import { actionById, shownKeys } from '@/actions/action';
import { pageActions, type PageActionId, windowAction } from '@/actions/page-actions';
import type { SettingsView } from '@/bridge/records';
import { shortcutKeycaps } from '@/logic/accelerator';
import { automaticReminderChoices } from '@/logic/automatic-reminders';

export const syncIntervalChoices: readonly { value: number; label: string }[] = [
  { value: 1, label: 'Every minute' },
  { value: 5, label: 'Every 5 minutes' },
  { value: 15, label: 'Every 15 minutes' },
  { value: 30, label: 'Every 30 minutes' },
  { value: 0, label: 'Only manually' },
];

/** The choice showing a stored offset; "off" for one that matches no choice. */
export function automaticReminderValue(offset: number | null): string {
  return automaticReminderChoices.find((c) => c.offset === offset)?.value ?? 'off';
}

/**
 * The rows of the shortcut help: the actions whose keys a row shows, and for a row of several what
 * it says (a row of one says its action's label). The keys of a row's actions share their modifiers
 * ("Alt ↑ ↓"); "…" shows the first and the last.
 */
const HELP_ROWS: readonly { actions: readonly [PageActionId, ...PageActionId[]]; meaning?: string; joiner?: ' ' | ' / ' | '…' }[] = [
  { actions: ['new-task'] },
  { actions: ['palette'] },
  { actions: ['search'] },
  { actions: ['select-previous', 'select-next'], meaning: 'Move selection' },
  { actions: ['select-page-up', 'select-page-down'], meaning: 'Move selection by a page' },
  { actions: ['expand', 'collapse'], meaning: 'Show / hide subtasks' },
  { actions: ['complete'] },
  { actions: ['in-progress'] },
  { actions: ['move-up', 'move-down'], meaning: 'Move up / down' },
  { actions: ['move-in', 'move-out'], meaning: 'Indent / outdent' },
  { actions: ['edit'] },
  { actions: ['priority-high', 'priority-medium', 'priority-low', 'priority-none'], meaning: 'Set priority' },
  { actions: ['due-today', 'due-tomorrow'], meaning: 'Due today / tomorrow', joiner: ' / ' },
  { actions: ['delete'] },
  { actions: ['undo'] },
  { actions: ['show-completed'] },
  { actions: ['quit'] },
  { actions: ['go-to-1', 'go-to-9'], joiner: '…' },
  { actions: ['sidebar'] },
  { actions: ['sync'] },
  { actions: ['next-pane', 'previous-pane'], meaning: 'Next / previous pane' },
];

const actionOf = (id: PageActionId) => actionById(pageActions, id);

function rowKeys(ids: readonly PageActionId[], joiner: string): string {
  const caps = ids.map((id) => shownKeys(actionOf(id)) ?? '');
  const shown = joiner === '…' ? [caps[0] ?? '', caps[caps.length - 1] ?? ''] : caps;
  const prefix = (cap: string) => cap.slice(0, cap.lastIndexOf(' ') + 1);
  const common = prefix(shown[0] ?? '');
  if (shown.every((cap) => prefix(cap) === common)) return common + shown.map((cap) => cap.slice(common.length)).join(joiner);
  return shown.join(joiner);
}

/**
 * Key caps, then meaning: the page's keys, with the desktop's quick add shortcut second.
 * `quickAddKeys` are the caps of the quick-add shortcut in force (the default when not known);
 * null leaves its row out: none is set, or the desktop did not take it.
 */
export function shortcutHelp(
  superKeyLabel: string,
  quickAddKeys: string | null = `${superKeyLabel} Alt N`,
): readonly [string, string][] {
  const rows = HELP_ROWS.map(({ actions, meaning, joiner }): [string, string] => [
    rowKeys(actions, joiner ?? ' '),
    meaning ?? actionOf(actions[0]).label,
  ]);
  if (quickAddKeys === null) return rows;
  return [rows[0], [quickAddKeys, 'Quick add anywhere'], ...rows.slice(1)];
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
    : `Reminders and quick add keep working. Start Quorvel again to bring the window back, and quit with ${shownKeys(windowAction('quit'), '+')}.`;
}
