// The native events the main window follows, and the toasts for notices, the data notice and due reminders.
import type { DueReminder } from '@/bridge/records';
import type { StoreContext } from './context';
import { applyChanges } from './snapshot';
import type { Toasts } from './toasts';

export const NOTICE_TOAST_MS = 8000;
export const REMINDER_SNOOZE_MINUTES = 10;

export function showNotices(toasts: Toasts, notices: readonly string[]): void {
  for (const notice of notices) toasts.show('warning', notice, { duration: NOTICE_TOAST_MS });
}

/**
 * The start's word about the data files (the saved tasks did not read and were kept elsewhere): a
 * warning that stays until the user closes it, since it names where the copy is.
 */
export function showDataNotice(toasts: Toasts, notice: string): void {
  toasts.show('warning', notice, { id: 'data-notice', duration: Infinity, action: { label: 'OK', onClick: () => {} } });
}

/** One toast per reminder, replacing an earlier one of the same task; failures of its buttons are not shown. */
export function showReminders(ctx: StoreContext, reminders: readonly DueReminder[]): void {
  const { api, toasts } = ctx.deps;
  for (const reminder of reminders) {
    toasts.show('message', reminder.title, {
      id: `reminder-${reminder.uid}`,
      description: reminder.body,
      duration: Infinity,
      action: { label: 'Done', onClick: () => void api.reminderAction(reminder.uid, 'done').catch(() => {}) },
      cancel: {
        label: 'Snooze 10 min',
        onClick: () => void api.reminderAction(reminder.uid, 'snooze', REMINDER_SNOOZE_MINUTES).catch(() => {}),
      },
    });
  }
}

/** Subscribes, each after the previous one is confirmed, to the events other than "sync-status". */
export async function followEvents(ctx: StoreContext): Promise<void> {
  const { listen, toasts } = ctx.deps;
  await listen('changes', (changes) => void applyChanges(ctx, changes));
  await listen('notices', (notices) => showNotices(toasts, notices));
  await listen('open-task', (id) => ctx.get().openTask(id));
  await listen('reminders', (reminders) => showReminders(ctx, reminders));
  await listen('data-notice', (notice) => showDataNotice(toasts, notice));
}
