// View preferences in the page's local storage, shared by both windows: JSON under "quorvel-" keys.
// The theme key holds raw text and is read and written by the theme store alone.

export const PREF_PREFIX = 'quorvel-';

/** The JSON-valued keys, without their prefix. */
export type PrefKey =
  | 'view'
  | 'show-completed'
  | 'collapsed'
  | 'sidebar'
  | 'saved-searches'
  | 'sorts'
  | 'default-list'
  | 'sync-interval'
  | 'auto-update'
  | 'sidebar-tags';

/** The page's local storage, or undefined when the engine refuses it. */
export function pageStorage(): Storage | undefined {
  try {
    return typeof window === 'undefined' ? undefined : window.localStorage;
  } catch {
    return undefined;
  }
}

/** The stored JSON value; the fallback when nothing is stored, it is not JSON or storage fails. */
export function readPref<T>(key: PrefKey, fallback: T, storage: Storage | undefined = pageStorage()): T {
  try {
    const text = storage?.getItem(PREF_PREFIX + key);
    if (text == null) return fallback;
    return JSON.parse(text) as T;
  } catch {
    return fallback;
  }
}

/** Stores the value as JSON text; a failure to store is ignored. */
export function writePref(key: PrefKey, value: unknown, storage: Storage | undefined = pageStorage()): void {
  try {
    storage?.setItem(PREF_PREFIX + key, JSON.stringify(value));
  } catch {
    // Full or refused storage: the preference lives until the page closes.
  }
}
