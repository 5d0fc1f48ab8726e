// The settings dialog: theme, sync interval, reminders and background, the shortcut recorder,
// sign-out and updates, each change sent to the native side as one field.
import { describe, expect, it } from 'vitest';
import { makeSettings, makeStatus } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openSettingsDialog } from './settings-page';

const suite = useBrowserSuite();

describe('settings dialog', () => {
  it('"Dark" sets the dark class and stores the raw text; "Only manually" stores 0 and stops the periodic sync', async () => {
    const s = await openSettingsDialog(suite);
    const { page, dialog, backend } = s;
    await dialog.getByRole('button', { name: 'Dark' }).click();
    await expect.poll(() => page.evaluate(() => document.documentElement.className)).toContain('dark');
    expect(await page.evaluate(() => localStorage.getItem('quorvel-theme'))).toBe('dark');

    await dialog.getByRole('combobox', { name: 'Sync automatically' }).click();
    await page.getByRole('option', { name: 'Only manually' }).click();
    expect(await page.evaluate(() => localStorage.getItem('quorvel-sync-interval'))).toBe('0');
    await expect.poll(() => backend.callsOf('sync_now').length).toBeGreaterThan(0);
    const before = backend.callsOf('sync_now').length;
    await page.clock.runFor(10 * 60_000);
    expect(backend.callsOf('sync_now')).toHaveLength(before);
  });

  it('reminders: −600 shows no automatic reminder; switching them off sends one field and disables the dependants', async () => {
    const { dialog, backend } = await openSettingsDialog(suite, { settings: makeSettings({ defaultReminder: -600 }) });
    const automatic = dialog.getByRole('combobox', { name: 'Automatic reminder' });
    expect(await automatic.innerText()).toBe('No automatic reminder');
    await dialog.getByText('As desktop notifications with Snooze and Done buttons.').waitFor();
    await dialog.getByText('Start Quorvel when you sign in to your desktop').waitFor();
    await dialog.getByRole('switch', { name: 'Show reminders' }).click();
    await expect.poll(() => backend.callsOf('update_settings').map((c) => c.args)).toEqual([{ patch: { reminders: false } }]);
    expect(await automatic.isDisabled()).toBe(true);
    expect(await dialog.getByRole('button', { name: 'Send a test notification' }).isDisabled()).toBe(true);
  });

  it('quick add: on sends the default shortcut; the recorder takes Ctrl+Shift+K, ignores K and Shift+K, and Escape changes nothing', async () => {
    const s = await openSettingsDialog(suite, { settings: makeSettings({ quickAddShortcut: null }) });
    const { page, dialog, backend } = s;
    expect(await dialog.getByRole('button', { name: 'Change shortcut' }).count()).toBe(0);
    await dialog.getByRole('switch', { name: 'Quick add from anywhere' }).click();
    await expect.poll(() => backend.callsOf('update_settings').map((c) => c.args)).toEqual([{ patch: { quickAddShortcut: 'Super+Alt+N' } }]);
    const recorder = dialog.getByRole('button', { name: 'Change shortcut' });
    expect(await recorder.locator('kbd').allTextContents()).toEqual(['Super', 'Alt', 'N']);
    expect(await dialog.getByRole('button', { name: 'Reset to Super+Alt+N' }).count()).toBe(0);

    await recorder.click();
    await expect.poll(() => recorder.innerText()).toBe('Press keys…');
    await page.keyboard.press('KeyK');
    await page.keyboard.press('Shift+KeyK');
    expect(await recorder.innerText()).toBe('Press keys…');
    await page.keyboard.press('Control+Shift+KeyK');
    await expect.poll(() => recorder.locator('kbd').allTextContents()).toEqual(['Ctrl', 'Shift', 'K']);
    expect(s.sequence('update_settings', 'suspend_shortcut').slice(1)).toEqual([
      'suspend_shortcut {"suspend":true}',
      'update_settings {"patch":{"quickAddShortcut":"Ctrl+Shift+K"}}',
      'suspend_shortcut {"suspend":false}',
    ]);
    await dialog.getByRole('button', { name: 'Reset to Super+Alt+N' }).waitFor();

    await recorder.click();
    await page.keyboard.press('Escape');
    await expect.poll(() => s.sequence('suspend_shortcut').length).toBe(4);
    expect(s.sequence('update_settings', 'suspend_shortcut').slice(4)).toEqual(['suspend_shortcut {"suspend":true}', 'suspend_shortcut {"suspend":false}']);
    expect(await dialog.isVisible()).toBe(true);

    await recorder.click();
    await page.keyboard.press('Meta+KeyN');
    await expect.poll(() => recorder.locator('kbd').allTextContents()).toEqual(['Super', 'N']);
    await recorder.click();
    await page.keyboard.press('F9');
    await expect.poll(() => recorder.locator('kbd').allTextContents()).toEqual(['F9']);
    expect(backend.callsOf('update_settings').map((c) => c.args.patch)).toEqual([
      { quickAddShortcut: 'Super+Alt+N' },
      { quickAddShortcut: 'Ctrl+Shift+K' },
      { quickAddShortcut: 'Super+N' },
      { quickAddShortcut: 'F9' },
    ]);
  });

  it('the recorder counts a Super key that only its own press reports (as WebKitGTK does) until it is released', async () => {
    const { page, dialog, backend } = await openSettingsDialog(suite);
    const recorder = dialog.getByRole('button', { name: 'Change shortcut' });
    const key = (type: string, init: { key: string; code: string; altKey?: boolean }) =>
      page.evaluate((event) => window.dispatchEvent(new KeyboardEvent(event.type, { bubbles: true, ...event.init })), { type, init });

    await recorder.click();
    await expect.poll(() => recorder.innerText()).toBe('Press keys…');
    await key('keydown', { key: 'Super', code: 'OSLeft' });
    await key('keydown', { key: 'Alt', code: 'AltLeft', altKey: true });
    await key('keydown', { key: 'k', code: 'KeyK', altKey: true });
    await expect.poll(() => recorder.locator('kbd').allTextContents()).toEqual(['Alt', 'Super', 'K']);

    await recorder.click();
    await key('keydown', { key: 'Super', code: 'OSLeft' });
    await key('keyup', { key: 'Super', code: 'OSLeft' });
    await key('keydown', { key: 'k', code: 'KeyK', altKey: true });
    await expect.poll(() => recorder.locator('kbd').allTextContents()).toEqual(['Alt', 'K']);
    expect(backend.callsOf('update_settings').map((c) => c.args.patch)).toEqual([
      { quickAddShortcut: 'Alt+Super+K' },
      { quickAddShortcut: 'Alt+K' },
    ]);
  });

  it('sign-out names the pending changes, closes the settings and signs out', async () => {
    const { page, dialog, backend } = await openSettingsDialog(suite);
    await backend.emit('sync-status', makeStatus({ pending: 3 }));
    await dialog.getByRole('button', { name: 'Sign out' }).click();
    const confirm = page.getByRole('alertdialog', { name: 'Sign out?' });
    await confirm.getByText("Your tasks stay on the server. Changes that haven't been synced yet (3) will be lost.").waitFor();
    await confirm.getByRole('button', { name: 'Cancel' }).click();
    await backend.emit('sync-status', makeStatus({ pending: 0 }));
    await dialog.getByRole('button', { name: 'Sign out' }).click();
    await confirm.getByText("Your tasks stay on the server. Changes that haven't been synced yet will be lost.").waitFor();
    await confirm.getByRole('button', { name: 'Sign out' }).click();
    await expect.poll(() => backend.callsOf('sign_out').length).toBe(1);
    await page.locator('[data-frame="sign-in"]').waitFor();
    expect(await dialog.count()).toBe(0);
    // The address field holds the keyboard from the first key on: the closing dialogs hand the
    // focus back to nothing.
    await page.keyboard.type('https');
    expect(await page.locator('#server').inputValue()).toBe('https');
    await page.clock.runFor(1_000);
    await page.keyboard.type('://');
    expect(await page.locator('#server').inputValue()).toBe('https://');
  });

  it('a copy that cannot update itself shows its install kind and never checks', async () => {
    const { page, dialog, backend } = await openSettingsDialog(suite);
    const line = dialog.locator('[data-slot="update-line"]');
    await expect.poll(() => line.innerText()).toBe('You have version 1.0.0. Update it the way you installed it, e.g. with your package manager.');
    expect(await dialog.getByRole('button', { name: 'Check now' }).count()).toBe(0);
    await page.clock.runFor(60_000);
    expect(backend.callsOf('updater:check')).toEqual([]);
  });

  it('a copy that updates itself checks, downloads and installs on request', async () => {
    const { dialog, backend } = await openSettingsDialog(suite, { updatesSupported: true });
    backend.updater.check = { version: '1.1.0' };
    const line = dialog.locator('[data-slot="update-line"]');
    await expect.poll(() => line.innerText()).toBe('You have version 1.0.0. Updates come from the Quorvel release page.');
    await dialog.getByRole('switch', { name: 'Check for updates automatically' }).waitFor();
    await dialog.getByRole('button', { name: 'Check now' }).click();
    await expect.poll(() => line.innerText()).toBe('You have version 1.0.0. Version 1.1.0 is ready to install.');
    await dialog.getByRole('button', { name: 'Restart & update' }).click();
    await expect.poll(() => backend.callsOf('process:restart').length).toBe(1);
    expect(backend.calls.map((c) => c.command).filter((c) => ['prepare_for_update', 'updater:install', 'process:restart'].includes(c))).toEqual([
      'prepare_for_update',
      'updater:install',
      'process:restart',
    ]);
  });
});
