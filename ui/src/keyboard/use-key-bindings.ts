// Dispatch of keyboard shortcuts: window key presses against a list of bindings, first match wins.
import { useEffect, useRef } from 'react';
import { type KeyBinding, matchesKeys } from './keys';

const NON_TEXT_INPUTS = new Set(['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file', 'image']);

/** Open dialogs, menus and popovers (the placed layer of every floating part). */
const LAYER = '[role="dialog"], [role="alertdialog"], [role="menu"], [data-radix-popper-content-wrapper]';

/** Whether the focus is where typing goes: a text field, a text area, a selection box or editable content. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  if (target instanceof HTMLInputElement) return !NON_TEXT_INPUTS.has(target.type);
  return target.isContentEditable || target.closest('[contenteditable=""], [contenteditable="true"], [contenteditable="plaintext-only"]') !== null;
}

/** Whether the focus is inside an open dialog, menu or popover. */
export function isInLayer(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(LAYER) !== null;
}

/** Enter or Space on a focused button or link: the control's own activation, not a shortcut. */
export function activatesControl(event: KeyboardEvent, target: EventTarget | null): boolean {
  if (event.key !== 'Enter' && event.key !== ' ') return false;
  return target instanceof Element && target.closest('button, a[href], [role="button"], [role="checkbox"], [role="switch"]') !== null;
}

/** The first binding of the list that the press fires, or null. */
export function bindingFor(event: KeyboardEvent, bindings: readonly KeyBinding[]): KeyBinding | null {
  const target = event.target ?? document.activeElement;
  const guarded = isTypingTarget(target) || isInLayer(target) || activatesControl(event, target);
  for (const binding of bindings) {
    if (guarded && !binding.inInputs) continue;
    if (matchesKeys(event, binding.keys)) return binding;
  }
  return null;
}

/**
 * Runs the first binding that a window key press matches and prevents the press's default. Presses
 * already handled (default prevented, for example by a field's own keys or an earlier list) and
 * presses that are part of a text composition are left alone.
 */
export function useKeyBindings(bindings: readonly KeyBinding[], enabled = true): void {
  const current = useRef(bindings);
  current.current = bindings;
  useEffect(() => {
    if (!enabled) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.isComposing) return;
      const binding = bindingFor(event, current.current);
      if (!binding) return;
      event.preventDefault();
      binding.handler(event);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [enabled]);
}
