// The toasts the store shows, as one small interface over sonner so that tests can record them.
import type { ExternalToast } from 'sonner';
import { focusBack } from '@/lib/focus-return';
import { showToast } from '@/lib/toast';

export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface ToastOptions {
  /** A toast with the id of one still shown replaces it. */
  id?: string;
  description?: string;
  /** Milliseconds; Infinity keeps the toast until it is closed. */
  duration?: number;
  action?: ToastAction;
  /** A second button beside the action. */
  cancel?: ToastAction;
}

export type ToastKind = 'message' | 'success' | 'warning' | 'error';

export interface Toasts {
  show(kind: ToastKind, title: string, options?: ToastOptions): void;
}

/** Shows an error toast with the native text unchanged. */
export function errorToast(toasts: Toasts, message: string): void {
  toasts.show('error', message);
}

/**
 * The button's handler: the toast goes once its button is pressed, and the focus a key press put
 * on the button goes back to where it was before it went into the toasts.
 */
function withFocusBack(action: ToastAction): ToastAction {
  return {
    label: action.label,
    onClick() {
      const fromToast = document.activeElement?.closest('[data-sonner-toaster]') != null;
      action.onClick();
      if (fromToast) focusBack();
    },
  };
}

function sonnerOptions(options: ToastOptions | undefined): ExternalToast {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(options ?? {})) {
    if (value === undefined) continue;
    out[key] = (key === 'action' || key === 'cancel') && typeof value === 'object' ? withFocusBack(value as ToastAction) : value;
  }
  return out as ExternalToast;
}

/** The page's toasts: sonner's, each counting its time from the frame that first shows it. */
export const sonnerToasts: Toasts = {
  show(kind, title, options) {
    showToast(kind, title, sonnerOptions(options));
  },
};
