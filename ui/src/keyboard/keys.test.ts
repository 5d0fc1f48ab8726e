import { describe, expect, it } from 'vitest';
import { keyCaps, type KeyPress, matchesKeys } from './keys';

const press = (key: string, mods: Partial<Omit<KeyPress, 'key'>> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe('matchesKeys', () => {
  it.each<[string, KeyPress, string, boolean]>([
    ['a plain letter', press('n'), 'n', true],
    ['a letter with caps lock', press('N'), 'n', true],
    ['a letter with Shift is another binding', press('Z', { shiftKey: true }), 'z', false],
    ['Shift+Z', press('Z', { shiftKey: true }), 'shift+z', true],
    ['shift+z needs Shift', press('z'), 'shift+z', false],
    ['Ctrl is not optional', press('n', { ctrlKey: true }), 'n', false],
    ['mod is Ctrl', press('k', { ctrlKey: true }), 'mod+k', true],
    ['mod is Meta', press('k', { metaKey: true }), 'mod+k', true],
    ['ctrl is Meta too', press('k', { metaKey: true }), 'ctrl+k', true],
    ['mod needs Ctrl or Meta', press('k'), 'mod+k', false],
    ['a digit', press('1'), '1', true],
    ['a digit with Shift (AZERTY)', press('1', { shiftKey: true }), '1', true],
    ['Ctrl+Shift+digit (AZERTY)', press('3', { ctrlKey: true, shiftKey: true }), 'mod+3', true],
    ['the AZERTY key without Shift is not the digit', press('&', { ctrlKey: true }), 'mod+1', false],
    ['a slash', press('/'), '/', true],
    ['a slash with Shift (German)', press('/', { shiftKey: true }), '/', true],
    ['a comma with Ctrl', press(',', { ctrlKey: true }), 'mod+,', true],
    ['Alt must be held', press('ArrowUp'), 'alt+arrowup', false],
    ['Alt+Arrow Up', press('ArrowUp', { altKey: true }), 'alt+arrowup', true],
    ['Alt must not be held', press('ArrowUp', { altKey: true }), 'arrowup', false],
    ['Alt with a digit', press('1', { altKey: true }), '1', false],
    ['a named key', press('ArrowDown'), 'arrowdown', true],
    ['a named key with Shift', press('ArrowDown', { shiftKey: true }), 'arrowdown', false],
    ['space', press(' '), 'space', true],
    ['space with Shift', press(' ', { shiftKey: true }), 'space', false],
    ['esc', press('Escape'), 'esc', true],
    ['a function key', press('F5'), 'f5', true],
    ['Ctrl+Enter', press('Enter', { ctrlKey: true }), 'mod+enter', true],
    ['Enter is not Ctrl+Enter', press('Enter'), 'mod+enter', false],
    ['Delete', press('Delete'), 'delete', true],
    ['the plus key', press('+', { ctrlKey: true }), 'mod++', true],
    ['another key', press('m'), 'n', false],
  ])('%s', (_, event, keys, expected) => {
    expect(matchesKeys(event, keys)).toBe(expected);
  });
});

describe('keyCaps', () => {
  it.each<[string, string, string]>([
    ['mod+h', ' ', 'Ctrl H'],
    ['mod+b', '+', 'Ctrl+B'],
    ['shift+z', ' ', '⇧Z'],
    ['alt+arrowleft', ' ', 'Alt ←'],
    ['delete', ' ', 'Del'],
    ['space', ' ', 'Space'],
    ['f5', ' ', 'F5'],
    ['mod+,', ' ', 'Ctrl ,'],
  ])('%s joined by %j is %s', (keys, joiner, caps) => expect(keyCaps(keys, joiner)).toBe(caps));
});
