// The window's panels and dialogs, which one is open, and the requests for a field to take the focus.
import type { StoreContext } from './context';
import type { UiActions } from './ui-state';

type PanelActions = Pick<
  UiActions,
  | 'setDrawerOpen'
  | 'setPaletteOpen'
  | 'setSettingsOpen'
  | 'setConflictsOpen'
  | 'setListDialog'
  | 'setSearchDialog'
  | 'setTagDialog'
  | 'setSnoozeDialog'
  | 'setHistoryFor'
  | 'requestFocus'
  | 'reveal'
>;

const COUNTERS = { quickAdd: 'focusQuickAdd', search: 'focusSearch', title: 'focusTitle' } as const;

export function panelActions(ctx: StoreContext): PanelActions {
  return {
    setDrawerOpen: (drawerOpen) => ctx.set({ drawerOpen }),
    setPaletteOpen: (paletteOpen) => ctx.set({ paletteOpen }),
    setSettingsOpen: (settingsOpen) => ctx.set({ settingsOpen }),
    setConflictsOpen: (conflictsOpen) => ctx.set({ conflictsOpen }),
    setListDialog: (listDialog) => ctx.set({ listDialog }),
    setSearchDialog: (searchDialog) => ctx.set({ searchDialog }),
    setTagDialog: (tagDialog) => ctx.set({ tagDialog }),
    setSnoozeDialog: (snoozeDialog) => ctx.set({ snoozeDialog }),
    setHistoryFor: (historyFor) => ctx.set({ historyFor }),
    requestFocus(field) {
      const counter = COUNTERS[field];
      ctx.set((state) => ({ [counter]: state[counter] + 1 }));
    },
    reveal: (revealId) => ctx.set({ revealId }),
  };
}
