// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { KeyBinding } from './keys';
import { bindingFor } from './use-key-bindings';

const noop = () => {};
const bindings: KeyBinding[] = [
  { keys: 'n', inInputs: false, handler: noop },
  { keys: 'mod+1', inInputs: true, handler: noop },
  { keys: 'enter', inInputs: false, handler: noop },
  { keys: 'mod+1', inInputs: true, handler: () => 'second' },
];

function pressOn(html: string, selector: string, key: string, ctrlKey = false): string | null {
  document.body.innerHTML = html;
  const target = document.querySelector(selector)!;
  const event = new KeyboardEvent('keydown', { key, ctrlKey, bubbles: true });
  Object.defineProperty(event, 'target', { value: target });
  return bindingFor(event, bindings)?.keys ?? null;
}

describe('bindingFor', () => {
  it.each<[string, string, string, string, boolean, string | null]>([
    ['the page', '<div id="x"></div>', '#x', 'n', false, 'n'],
    ['a text field', '<input id="x">', '#x', 'n', false, null],
    ['a search field', '<input id="x" type="search">', '#x', 'n', false, null],
    ['a check box input', '<input id="x" type="checkbox">', '#x', 'n', false, 'n'],
    ['a text area', '<textarea id="x"></textarea>', '#x', 'n', false, null],
    ['a selection box', '<select id="x"></select>', '#x', 'n', false, null],
    ['editable content', '<div id="x" contenteditable="true"></div>', '#x', 'n', false, null],
    ['an open dialog', '<div role="dialog"><button id="x"></button></div>', '#x', 'n', false, null],
    ['an open menu', '<div role="menu"><div id="x" role="menuitem"></div></div>', '#x', 'n', false, null],
    ['a popover', '<div data-radix-popper-content-wrapper><div id="x"></div></div>', '#x', 'n', false, null],
    ['a text field, with a binding active in fields', '<input id="x">', '#x', '1', true, 'mod+1'],
    ['a dialog, with a binding active in fields', '<div role="dialog"><input id="x"></div>', '#x', '1', true, 'mod+1'],
    ['Enter on a button is the button\'s', '<button id="x"></button>', '#x', 'Enter', false, null],
    ['Enter on the list box', '<div id="x" role="listbox" tabindex="0"></div>', '#x', 'Enter', false, 'enter'],
  ])('%s', (_, html, selector, key, ctrl, expected) => {
    expect(pressOn(html, selector, key, ctrl)).toBe(expected);
  });

  it('takes the first matching binding', () => {
    document.body.innerHTML = '';
    const event = new KeyboardEvent('keydown', { key: '1', ctrlKey: true });
    expect(bindingFor(event, bindings)).toBe(bindings[1]);
  });
});
