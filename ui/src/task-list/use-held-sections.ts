// The sections the list shows while the user works on it (see held-order.ts), and whether they do:
// the pointer over the list screen, or the focus in a text field of the task being edited.
import { type DependencyList, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { ViewSection } from '@/logic/sections';
import { useUi } from '@/store/ui-store';
import { keepOrder } from './held-order';

function editingText(element: Element | null): boolean {
  if (!(element instanceof HTMLElement)) return false;
  const field = element.matches('input, textarea, [contenteditable="true"]');
  return field && element.closest('[data-place="detail"], [aria-label="Task details"]') !== null;
}

/** Whether the pointer is over `screen` or a text field of the detail pane holds the focus. */
export function useWorkedOn(screen: HTMLElement | null): boolean {
  const [pointer, setPointer] = useState(false);
  const [editing, setEditing] = useState(() => editingText(document.activeElement));
  useEffect(() => {
    if (!screen) return;
    const enter = () => setPointer(true);
    const leave = () => setPointer(false);
    screen.addEventListener('pointerenter', enter);
    screen.addEventListener('pointerleave', leave);
    setPointer(screen.matches(':hover'));
    return () => {
      screen.removeEventListener('pointerenter', enter);
      screen.removeEventListener('pointerleave', leave);
    };
  }, [screen]);
  useEffect(() => {
    const follow = () => setEditing(editingText(document.activeElement));
    document.addEventListener('focusin', follow);
    document.addEventListener('focusout', follow);
    return () => {
      document.removeEventListener('focusin', follow);
      document.removeEventListener('focusout', follow);
    };
  }, []);
  return pointer || editing;
}

interface Shown {
  sections: readonly ViewSection[];
  tasks: unknown;
  prefs: DependencyList;
  shown: readonly ViewSection[];
}

/**
 * `sections`, or, while `holding` and the tasks changed by themselves (an event, not this window's
 * own edit) with the view's preferences (`prefs`) unchanged, `sections` in the order last shown.
 */
export function useHeldSections(sections: readonly ViewSection[], tasks: unknown, prefs: DependencyList, holding: boolean): readonly ViewSection[] {
  const fromEvent = useUi((s) => s.tasksFromEvent);
  const last = useRef<Shown | null>(null);
  const before = last.current;
  let shown = sections;
  if (holding && before !== null) {
    const samePrefs = before.prefs.length === prefs.length && before.prefs.every((p, i) => Object.is(p, prefs[i]));
    if (before.sections === sections) shown = before.shown;
    else if (fromEvent && samePrefs && before.tasks !== tasks) shown = keepOrder(before.shown, sections);
  }
  useLayoutEffect(() => {
    last.current = { sections, tasks, prefs, shown };
  });
  return shown;
}
