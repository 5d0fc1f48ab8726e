// The quick-add shortcut as text ("Ctrl+Shift+K", "Super+Alt+N"): reading one from a key press,
// and splitting one into the key caps shown.

export const DEFAULT_SHORTCUT = 'Super+Alt+N';

/** The parts of a key press the recorder reads. */
export interface KeyPress {
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
  /**
   * Whether a Super key is held, as the recorder saw it go down. WebKitGTK reports the Super state
   * in no modifier of the key event (metaKey stays false), only the Super key's own press.
   */
  superHeld?: boolean;
}

/** Whether the physical key is a Super (logo) key: "OSLeft" in WebKitGTK, "MetaLeft" elsewhere. */
export function isSuperKey(code: string): boolean {
  return code === 'OSLeft' || code === 'OSRight' || code === 'MetaLeft' || code === 'MetaRight';
}

/** The key of a physical key code: A–Z, 0–9, F1–F24 or Space; null for any other key. */
function keyOf(code: string): { key: string; fn: boolean } | null {
  const letter = /^Key([A-Z])$/.exec(code);
  if (letter) return { key: letter[1]!, fn: false };
  const digit = /^Digit([0-9])$/.exec(code);
  if (digit) return { key: digit[1]!, fn: false };
  const fn = /^F([1-9]|1[0-9]|2[0-4])$/.exec(code);
  if (fn) return { key: code, fn: true };
  if (code === 'Space') return { key: 'Space', fn: false };
  return null;
}

/**
 * The accelerator of a key press: the modifiers in the order Ctrl, Alt, Shift, Super (the Meta
 * state, or a held Super key), then the key. Without a modifier, or with Shift alone, only a function key counts.
 */
export function acceleratorFromKey(press: KeyPress): string | null {
  const key = keyOf(press.code);
  if (!key) return null;
  const modifiers: string[] = [];
  if (press.ctrlKey) modifiers.push('Ctrl');
  if (press.altKey) modifiers.push('Alt');
  if (press.shiftKey) modifiers.push('Shift');
  if (press.metaKey || press.superHeld) modifiers.push('Super');
  const plain = modifiers.length === 0 || (modifiers.length === 1 && press.shiftKey);
  if (plain && !key.fn) return null;
  return [...modifiers, key.key].join('+');
}

/** The key caps of an accelerator: "Super" as the platform names it, "Control" as "Ctrl"; none for no accelerator. */
export function shortcutKeycaps(accelerator: string | null, superKeyLabel: string): string[] {
  if (!accelerator) return [];
  return accelerator.split('+').map((part) => {
    if (part === 'Super') return superKeyLabel;
    if (part === 'Control') return 'Ctrl';
    return part;
  });
}
