// What a page action is (id, label, keys, enabled, run) and how its keys become keyboard bindings.
//
// Trap: keys run an action whatever `enabled` says. A change to a task of a read-only list is sent
// and the native side refuses it, which the store shows; `enabled` is what a menu greys out and what
// the palette leaves out.
import { type KeyBinding, keyCaps } from '@/keyboard/keys';

/** What an action reads of the key press that runs it (none from a menu or the palette). */
export interface ActionPress {
  /** A held key's repeat. */
  repeat: boolean;
}

export interface Shortcut {
  /** As a binding's keys: "mod+h", "shift+z", "space". */
  keys: string;
  /** Also active while typing in a field, and inside a dialog, menu or popover. */
  inInputs?: boolean;
}

/** A user action on a target: the window (`void`), the selected task, or the list's sections. */
export interface PageAction<Target> {
  id: string;
  /** The text of its menu item or palette entry (some name the state they change). */
  label(target: Target): string;
  /** The keys that run it; the first is the one shown beside its label. */
  keys: readonly Shortcut[];
  enabled(target: Target): boolean;
  run(target: Target, press?: ActionPress): void;
}

/** The caps of the action's first keys ("Ctrl H", or "Ctrl+H" with "+" as the joiner); undefined without keys. */
export function shownKeys<T>(action: PageAction<T>, joiner = ' '): string | undefined {
  const first = action.keys[0];
  return first && keyCaps(first.keys, joiner);
}

/**
 * The keyboard bindings of the actions, in their order; `target` is read when a key is pressed, and
 * a press with no target (null: no task selected) does nothing.
 */
export function bindingsOf<T>(actions: readonly PageAction<T>[], target: () => T | null): KeyBinding[] {
  return actions.flatMap((action) =>
    action.keys.map((shortcut) => ({
      keys: shortcut.keys,
      inInputs: shortcut.inInputs ?? false,
      handler: (event) => {
        const current = target();
        if (current !== null) action.run(current, { repeat: event.repeat });
      },
    })),
  );
}

/** The action of the list with the id; a missing one is a mistake of the code, not of the user. */
export function actionById<T>(actions: readonly PageAction<T>[], id: string): PageAction<T> {
  const action = actions.find((a) => a.id === id);
  if (!action) throw new Error(`No page action "${id}"`);
  return action;
}
