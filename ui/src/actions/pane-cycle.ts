// F6 and Shift+F6: the focus goes round the window's panes, the sidebar, the main column (the task
// list box, or the view's first control) and the detail pane, skipping those not shown.
import { isInLayer } from '@/keyboard/use-key-bindings';
import { canFocus, LIST_BOX } from '@/lib/focus-return';

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), textarea, select, [tabindex]:not([tabindex="-1"])';
const DETAIL = '[data-slot="task-detail"]';

interface Pane {
  root: string;
  /** A part inside the root that is a pane of its own (the detail pane inside the main column). */
  apart?: string;
  /** Where the focus goes in the pane, first that can take it. */
  targets: readonly string[];
}

const PANES: readonly Pane[] = [
  { root: '[data-frame="sidebar"]', targets: ['[aria-current="page"]', FOCUSABLE] },
  { root: '[data-frame="main"]', apart: DETAIL, targets: [LIST_BOX, FOCUSABLE] },
  { root: DETAIL, targets: ['[data-slot="detail-title"]', FOCUSABLE] },
];

function inPane(element: Element, pane: Pane): boolean {
  return element.closest(pane.root) !== null && !(pane.apart !== undefined && element.closest(pane.apart) !== null);
}

function targetOf(pane: Pane): HTMLElement | null {
  const root = document.querySelector(pane.root);
  if (!root) return null;
  for (const selector of pane.targets) {
    const found = [...root.querySelectorAll(selector)].find((e) => canFocus(e) && inPane(e, pane));
    if (found) return found as HTMLElement;
  }
  return null;
}

/** Moves the focus to the next pane shown (`forward`), or the previous one. */
export function cyclePanes(forward: boolean): void {
  const active = document.activeElement;
  if (isInLayer(active)) return;
  const shown = PANES.map((pane) => ({ pane, target: targetOf(pane) })).filter((p) => p.target !== null);
  if (shown.length === 0) return;
  // With the focus in no pane, the first (or, going back, the last) is next.
  const holding = active === null ? -1 : shown.findIndex((p) => inPane(active, p.pane));
  const at = holding >= 0 ? holding : forward ? -1 : shown.length;
  const next = shown[(at + (forward ? 1 : -1) + shown.length) % shown.length]!;
  // A key moved the focus: its ring shows even where the last press was the pointer's (WebKit
  // otherwise draws none after a click).
  next.target!.focus({ preventScroll: true, focusVisible: true });
}
