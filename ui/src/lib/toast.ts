// In-page toasts: how every toast is put up, and the error toast every screen uses for a failed command.
import { createElement } from 'react';
import { type ExternalToast, toast } from 'sonner';
import { ToastClock } from './ToastClock';

/** How long a toast stays when nothing else is asked (the toasts library's own default). */
export const TOAST_MS = 4000;

let shownCount = 0;

export type ToastStyle = 'message' | 'success' | 'warning' | 'error';

/**
 * Puts up a toast whose time (`duration`, else 4 s) counts from the frame that first shows it; a
 * toast with the id of one still shown replaces it, and Infinity keeps it until it is closed.
 */
export function showToast(style: ToastStyle, title: string, options: ExternalToast = {}): void {
  const ms = options.duration ?? TOAST_MS;
  const put = style === 'message' ? toast : toast[style];
  if (!Number.isFinite(ms)) {
    put(title, options);
    return;
  }
  shownCount += 1;
  const id = options.id ?? `toast-${shownCount}`;
  // The key gives a toast put up again under the same id a clock of its own.
  put(createElement(ToastClock, { key: shownCount, id, ms }, title), { ...options, id, duration: Infinity });
}

/** The toasts library's error style with the message (a native error text, unchanged) and its default duration. */
export function showErrorToast(message: string): void {
  showToast('error', message);
}
