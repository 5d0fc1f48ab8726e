// What a page action is (id, label, keys, enabled, run) and how its keys become keyboard bindings.
//
// Trap: a key runs its action only while `enabled` says so, as a menu item or a palette entry does:
// a key pressed on a task of a read-only list sends nothing, and its `refusal` tells the user why.
import { type KeyBinding, keyCaps } from '@/keyboard/keys';
import { showErrorToast } from '@/lib/toast';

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
export interface PageAction<Target, Id extends string = string> {
  readonly id: Id;
  /**
   * Its one text: the menu item, the palette entry, the button's name and tooltip, the shortcut help.
   * A toggle's label names the state that `checked` says is on.
   */
  readonly label: string;
  /** The keys that run it; the first is the one shown beside its label. */
  readonly keys: readonly Shortcut[];
  enabled(target: Target): boolean;
  /** Why it is not enabled on the target, told in a toast when its key is pressed (a menu greys it out). */
  refusal?(target: Target): string | undefined;
  /** For a toggle: whether its state is on (a menu's check, a button's pressed state). */
  checked?(target: Target): boolean;
  run(target: Target, press?: ActionPress): void;
}

/**
 * Declares a group of actions on one target, keeping each id's literal type: the group's ids are a
 * union, so a lookup by a wrong id fails to compile.
 */
export function actionGroup<Target>() {
  return <const Actions extends readonly PageAction<Target>[]>(actions: Actions): Actions => actions;
}

/** The ids of a group of actions. */
export type IdOf<Actions extends readonly PageAction<never>[]> = Actions[number]['id'];

/** The caps of the action's first keys ("Ctrl H", or "Ctrl+H" with "+" as the joiner); undefined without keys. */
export function shownKeys<T>(action: PageAction<T>, joiner = ' '): string | undefined {
  const first = action.keys[0];
  return first && keyCaps(first.keys, joiner);
}

/**
 * The keyboard bindings of the actions, in their order; `target` is read when a key is pressed. A
 * press with no target (null: no task selected) or whose action is not enabled does nothing but
 * keep the key from the browser, and tell the action's refusal if it has one.
 */
export function bindingsOf<T>(actions: readonly PageAction<T>[], target: () => T | null): KeyBinding[] {
  return actions.flatMap((action) =>
    action.keys.map((shortcut) => ({
      keys: shortcut.keys,
      inInputs: shortcut.inInputs ?? false,
      handler: (event) => {
        const current = target();
        if (current === null) return;
        if (action.enabled(current)) action.run(current, { repeat: event.repeat });
        else if (!event.repeat) {
          const why = action.refusal?.(current);
          if (why) showErrorToast(why);
        }
      },
    })),
  );
}

/** The action of the group with the id (the id's type makes it one of the group's). */
export function actionById<T, Id extends string>(actions: readonly PageAction<T, Id>[], id: NoInfer<Id>): PageAction<T, Id> {
  const action = actions.find((a) => a.id === id);
  if (!action) throw new Error(`No page action "${id}"`);
  return action;
}
