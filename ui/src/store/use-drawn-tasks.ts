// The task map as screens draw it: the window's own edits, and the changes that come while one of
// its commands is under way, at once; changes and snapshots that came by themselves (from another
// window or the synchronisation) in a render that yields to the page.
//
// Trap: a store subscription read through useSyncExternalStore is drawn in a render of its own
// before the page does anything else, however it is read afterwards (a deferred value included):
// every screen that reads the tasks was drawn again at once for each event, before the answer of
// the command that caused it could reach its caller. Followed here as state set in a transition,
// an event's tasks wait for the page.
import { startTransition, useEffect, useState } from 'react';
import type { Task } from '@/bridge/records';
import type { UiStore } from './ui-state';
import { uiStore } from './ui-store';

export function useDrawnTasks(): Readonly<Record<string, Task>> {
  const [drawn, setDrawn] = useState(() => uiStore.getState().tasks);
  useEffect(() => {
    const follow = (state: UiStore) => {
      if (state.tasksFromEvent) startTransition(() => setDrawn(state.tasks));
      else setDrawn(state.tasks);
    };
    // What changed between the first drawing and this subscription.
    follow(uiStore.getState());
    return uiStore.subscribe((state, before) => {
      if (state.tasks !== before.tasks) follow(state);
    });
  }, []);
  return drawn;
}
