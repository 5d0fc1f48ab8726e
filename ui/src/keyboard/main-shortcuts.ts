// The main window's keyboard shortcuts, active on every screen of it: the keys of the window's actions.
import { useMemo } from 'react';
import { bindingsOf } from '@/actions/action';
import { windowActions } from '@/actions/page-actions';
import { useUi } from '@/store/ui-store';
import type { KeyBinding } from './keys';
import { useKeyBindings } from './use-key-bindings';

export function mainBindings(): KeyBinding[] {
  return bindingsOf(windowActions, () => undefined);
}

/** Installs the main window's shortcuts (the `App` root does, once). */
export function useMainShortcuts(): void {
  const bindings = useMemo(mainBindings, []);
  // None while only the first screen's part of the data is in.
  useKeyBindings(bindings, !useUi((s) => s.firstPart));
}
