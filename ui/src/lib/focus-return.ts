// Where the focus goes when what held it closes or leaves the page: back to what opened it, and
// otherwise to the task list box (whose active descendant is the selected row), never to nothing.
//
// Trap: a dialog that focuses a field of its own as it opens (a field with autoFocus) is already
// holding the focus when its focus scope records what to return to; so the last element focused
// outside every dialog, menu and popover is kept here too, and stands in when that record is gone.

/** The task list box of the current view. */
export const LIST_BOX = '[data-slot="task-listbox"]';

/** Open dialogs, menus, popovers, selectors' lists and the toasts: focus in one of them is on loan. */
const LAYERS =
  '[role="dialog"], [role="alertdialog"], [role="menu"], [data-radix-popper-content-wrapper], [data-slot="select-content"], [data-sonner-toaster]';

/** Whether a dialog is open (or still closing): it gives the focus back itself once it has gone. */
export function dialogShown(): boolean {
  return document.querySelector('[role="dialog"], [role="alertdialog"]') !== null;
}

let lastOutside: HTMLElement | null = null;

function onFocusIn(event: FocusEvent): void {
  const target = event.target;
  if (target instanceof HTMLElement && target !== document.body && target.closest(LAYERS) === null) lastOutside = target;
}

/** Keeps the last element focused outside the layers until the returned function is called. */
export function keepFocusHistory(): () => void {
  document.addEventListener('focusin', onFocusIn, true);
  return () => document.removeEventListener('focusin', onFocusIn, true);
}

/** Whether the element can take the focus now: on the page, shown, enabled, not inert. */
export function canFocus(element: Element | null | undefined): element is HTMLElement {
  if (!(element instanceof HTMLElement) || element === document.body || !element.isConnected) return false;
  if (element.closest('[inert]') !== null || (element as HTMLButtonElement).disabled === true) return false;
  return element.getClientRects().length > 0;
}

/** Whether nothing holds the focus (the page itself has it). */
export function focusIsLost(): boolean {
  const active = document.activeElement;
  return active === null || active === document.body || active === document.documentElement;
}

/** Focuses the task list box when the view has one; answers whether it did. */
export function focusListBox(): boolean {
  const box = document.querySelector<HTMLElement>(LIST_BOX);
  if (!canFocus(box)) return false;
  box.focus({ preventScroll: true });
  return true;
}

/**
 * Focuses where a keyboard user continues: the list box, else the current view's entry of the
 * sidebar, else the first control of the main column.
 */
export function focusHome(): void {
  if (focusListBox()) return;
  const candidates = [
    document.querySelector('[data-frame="sidebar"] [aria-current="page"]'),
    document.querySelector('[data-frame="main"] button, [data-frame="main"] [tabindex="0"]'),
  ];
  candidates.find(canFocus)?.focus({ preventScroll: true });
}

/**
 * Gives the focus back after a dialog, menu or popover closes: to `opener` when it can still take
 * it, else to the last element focused outside every layer, else home.
 */
export function focusBack(opener?: Element | null): void {
  // An opener still on the page is outside the closed layer (or in one still open beneath it).
  const target = [opener, lastOutside].find(canFocus);
  if (target) target.focus({ preventScroll: true });
  else focusHome();
}
