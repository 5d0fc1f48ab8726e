// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { suppressContextMenu } from './context-menu';

let stop: (() => void) | undefined;
afterEach(() => {
  stop?.();
  document.body.innerHTML = '';
});

describe('suppressContextMenu', () => {
  it.each([
    ['<div id="t">x</div>', true],
    ['<p><span id="t">x</span></p>', true],
    ['<input id="t">', false],
    ['<textarea id="t"></textarea>', false],
    ['<button id="t">x</button>', true],
  ])('%s: refused %s', (html, refused) => {
    document.body.innerHTML = html;
    stop = suppressContextMenu(document);
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.getElementById('t')!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(refused);
  });

  it('ends when stopped', () => {
    document.body.innerHTML = '<div id="t"></div>';
    suppressContextMenu(document)();
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.getElementById('t')!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
  });
});
