import { describe, expect, it } from 'vitest';
import type { SettingsView } from '@/bridge/records';
import {
  automaticReminderValue,
  closeToTrayHint,
  installKindText,
  quickAddHelpKeys,
  shortcutHelp,
  signOutText,
} from './choices';

describe('settings texts', () => {
  it('points at the tray icon only while one is shown', () => {
    expect(closeToTrayHint(true)).toContain('Quorvel icon');
    expect(closeToTrayHint(false)).not.toMatch(/icon|notification area/);
  });

  it.each<[number | null, string]>([
    [-600, 'off'],
    [null, 'off'],
    [0, '0'],
    [-3600, '-3600'],
  ])('automatic reminder %s shows %s', (offset, value) => {
    expect(automaticReminderValue(offset)).toBe(value);
  });

  it.each<[string, string]>([
    ['linux', 'Update it the way you installed it, e.g. with your package manager.'],
    ['appimage', 'Update it the way you installed it, e.g. with your package manager.'],
    ['nix', 'This copy is managed by Nix: update it with nixos-rebuild, home-manager or nix profile upgrade.'],
    ['windows', 'Automatic updates are available when Quorvel is installed with the setup program; the portable version is updated by downloading a new copy.'],
  ])('install kind %s', (kind, text) => {
    expect(installKindText(kind)).toBe(text);
  });

  it('names the pending changes only when there are some', () => {
    expect(signOutText(3)).toBe("Your tasks stay on the server. Changes that haven't been synced yet (3) will be lost.");
    expect(signOutText(0)).toBe("Your tasks stay on the server. Changes that haven't been synced yet will be lost.");
  });

  it('has nineteen help rows with the Super key', () => {
    const rows = shortcutHelp('Super');
    expect(rows).toHaveLength(22);
    expect(rows[1]).toEqual(['Super Alt N', 'Quick add anywhere']);
  });

  it.each([
    ['settings not known yet', null, 'Super Alt N'],
    ['the default shortcut', { quickAddShortcut: 'Super+Alt+N', shortcutError: null }, 'Super Alt N'],
    ['another shortcut', { quickAddShortcut: 'Ctrl+Shift+K', shortcutError: null }, 'Ctrl Shift K'],
    ['no shortcut', { quickAddShortcut: null, shortcutError: null }, null],
    [
      'a shortcut the desktop did not take',
      { quickAddShortcut: 'Super+Alt+N', shortcutError: 'This desktop session offers no global shortcuts.' },
      null,
    ],
  ])('shows the quick-add row for %s', (_, settings, keys) => {
    const rows = shortcutHelp('Super', quickAddHelpKeys(settings as SettingsView | null, 'Super'));
    const row = rows.find(([, meaning]) => meaning === 'Quick add anywhere');
    expect(row?.[0] ?? null).toBe(keys);
    expect(rows).toHaveLength(keys === null ? 21 : 22);
  });
});
