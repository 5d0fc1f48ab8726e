// Keyboard shortcuts: the binding record and the rule that matches a key press to its keys text.
//
// Trap: Shift counts only for named keys and letters. Digits and punctuation are compared with
// Shift ignored, because some layouts need Shift to type them (the digits on AZERTY, "/" on a
// German keyboard); "1" must fire for Shift+& there, and "/" for Shift+7.

/** The parts of a key press that matching reads (a KeyboardEvent has them all). */
export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export interface KeyBinding {
  /** Modifiers and a key joined by "+", such as "alt+arrowup", "mod+1", "shift+z", "space", "esc". */
  keys: string;
  /** Also active while typing in a field, and inside a dialog, menu or popover. */
  inInputs: boolean;
  handler(event: KeyboardEvent): void;
}

const KEY_NAMES: Readonly<Record<string, string>> = { space: ' ', esc: 'escape' };

interface ParsedKeys {
  key: string;
  /** The key as written in the binding, before "space" or "esc" is replaced. */
  written: string;
  mod: boolean;
  shift: boolean;
  alt: boolean;
}

function parseKeys(keys: string): ParsedKeys {
  const text = keys.toLowerCase();
  // A trailing "+" is the plus key itself ("mod++").
  const parts = text.endsWith('++') ? [...text.slice(0, -2).split('+'), '+'] : text.split('+');
  const written = parts.pop() ?? '';
  return {
    key: KEY_NAMES[written] ?? written,
    written,
    mod: parts.includes('mod') || parts.includes('ctrl'),
    shift: parts.includes('shift'),
    alt: parts.includes('alt'),
  };
}

/** Whether the key press is the binding's keys ("mod" and "ctrl" both stand for Ctrl or Meta). */
export function matchesKeys(event: KeyPress, keys: string): boolean {
  const want = parseKeys(keys);
  if ((event.ctrlKey || event.metaKey) !== want.mod) return false;
  if (event.altKey !== want.alt) return false;
  const shiftCounts = want.written.length > 1 || /^\p{L}$/u.test(want.written);
  if (shiftCounts && event.shiftKey !== want.shift) return false;
  return event.key.toLowerCase() === want.key;
}

const CAP_NAMES: Readonly<Record<string, string>> = {
  space: 'Space',
  enter: 'Enter',
  esc: 'Esc',
  delete: 'Del',
  arrowup: '↑',
  arrowdown: '↓',
  arrowleft: '←',
  arrowright: '→',
  pageup: 'PgUp',
  pagedown: 'PgDn',
};

/**
 * The keys as shown on key caps: "mod+h" is "Ctrl H" ("Ctrl+H" with "+" as the joiner), "shift+z" is
 * "⇧Z", "delete" is "Del", "f5" is "F5".
 */
export function keyCaps(keys: string, joiner = ' '): string {
  const { written, mod, shift, alt } = parseKeys(keys);
  const key = CAP_NAMES[written] ?? written.charAt(0).toUpperCase() + written.slice(1);
  return `${mod ? `Ctrl${joiner}` : ''}${alt ? `Alt${joiner}` : ''}${shift ? '⇧' : ''}${key}`;
}
