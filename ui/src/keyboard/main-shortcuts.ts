// The main window's keyboard shortcuts, active on every screen of it.
import { useMemo } from 'react';
import { NARROW_QUERY } from '@/app/use-narrow-window';
import { quitPage } from '@/app/quit-page';
import { matchesNow } from '@/lib/use-media-query';
import { builtInViews } from '@/logic/views';
import { uiStore } from '@/store/ui-store';
import type { KeyBinding } from './keys';
import { useKeyBindings } from './use-key-bindings';

/** The views of Ctrl+1 to Ctrl+9: the built-in views, then the lists in sidebar order. */
export function numberedViews(listIds: readonly string[]): string[] {
  return [...builtInViews.map((v) => v.id), ...listIds.map((id) => `list:${id}`)];
}

function raise(counter: 'focusQuickAdd' | 'focusSearch'): void {
  const state = uiStore.getState();
  state.set({ [counter]: state[counter] + 1 });
}

export function mainBindings(): KeyBinding[] {
  const store = uiStore.getState;
  const bind = (keys: string, inInputs: boolean, handler: () => void): KeyBinding => ({ keys, inInputs, handler });
  const goTo = (place: number) =>
    bind(`mod+${place}`, true, () => {
      const view = numberedViews(store().lists.map((l) => l.id))[place - 1];
      if (view !== undefined) store().setView(view);
    });
  return [
    bind('mod+k', true, () => store().set({ paletteOpen: !store().paletteOpen })),
    bind('mod+p', true, () => store().set({ paletteOpen: true })),
    bind('mod+n', true, () => raise('focusQuickAdd')),
    bind('n', false, () => raise('focusQuickAdd')),
    bind('mod+f', true, () => raise('focusSearch')),
    bind('/', false, () => raise('focusSearch')),
    bind('f5', true, () => void store().sync(true)),
    bind('mod+r', true, () => void store().sync(true)),
    bind('mod+z', false, () => void store().undo()),
    bind('mod+h', true, () => store().set({ showCompleted: !store().showCompleted })),
    bind('mod+b', true, () => {
      if (matchesNow(NARROW_QUERY)) store().set({ drawerOpen: !store().drawerOpen });
      else store().set({ sidebarOpen: !store().sidebarOpen });
    }),
    bind('mod+,', true, () => store().set({ settingsOpen: true })),
    bind('mod+q', true, () => void quitPage()),
    ...[1, 2, 3, 4, 5, 6, 7, 8, 9].map(goTo),
  ];
}

/** Installs the main window's shortcuts (the `App` root does, once). */
export function useMainShortcuts(): void {
  const bindings = useMemo(mainBindings, []);
  useKeyBindings(bindings);
}
