import { describe, expect, it } from 'vitest';
import { acceleratorFromKey, isSuperKey, shortcutKeycaps, type KeyPress } from './accelerator';

const press = (code: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  code,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...mods,
});

describe('acceleratorFromKey', () => {
  it.each<[string, KeyPress, string | null]>([
    ['Ctrl+Shift+K', press('KeyK', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+K'],
    ['K alone', press('KeyK'), null],
    ['Shift+K', press('KeyK', { shiftKey: true }), null],
    ['F9 alone', press('F9'), 'F9'],
    ['Shift+F24', press('F24', { shiftKey: true }), 'Shift+F24'],
    ['F25 is no key', press('F25', { ctrlKey: true }), null],
    ['Meta+N as Super+N', press('KeyN', { metaKey: true }), 'Super+N'],
    ['a held Super key as Super', press('KeyK', { altKey: true, superHeld: true }), 'Alt+Super+K'],
    ['Meta and a held Super key once', press('KeyK', { metaKey: true, superHeld: true }), 'Super+K'],
    ['all modifiers in order', press('Digit7', { metaKey: true, shiftKey: true, altKey: true, ctrlKey: true }), 'Ctrl+Alt+Shift+Super+7'],
    ['Alt+Space', press('Space', { altKey: true }), 'Alt+Space'],
    ['a non-letter key', press('Minus', { ctrlKey: true }), null],
    ['a modifier alone', press('ControlLeft', { ctrlKey: true }), null],
  ])('%s', (_, key, expected) => {
    expect(acceleratorFromKey(key)).toBe(expected);
  });
});

describe('isSuperKey', () => {
  it.each<[string, boolean]>([
    ['OSLeft', true],
    ['OSRight', true],
    ['MetaLeft', true],
    ['MetaRight', true],
    ['AltLeft', false],
    ['KeyO', false],
  ])('%s', (code, expected) => {
    expect(isSuperKey(code)).toBe(expected);
  });
});

describe('shortcutKeycaps', () => {
  it.each<[string | null, string[]]>([
    ['Super+N', ['Super', 'N']],
    ['Super+Alt+N', ['Win', 'Alt', 'N']],
    ['Control+Shift+K', ['Ctrl', 'Shift', 'K']],
    [null, []],
    ['', []],
  ])('%s', (accelerator, caps) => {
    const label = caps[0] === 'Win' ? 'Win' : 'Super';
    expect(shortcutKeycaps(accelerator, label)).toEqual(caps);
  });
});
