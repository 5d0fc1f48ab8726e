// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { shownMarkup } from './shown-markup';

const HTML = '<div data-root="app"><span class="icon-image icon-image-0"></span><p class="title">Buy milk</p></div>';

function drawn(html: string): Element {
  const root = document.createElement('div');
  root.innerHTML = html;
  document.body.appendChild(root);
  return root;
}

afterEach(() => {
  document.head.innerHTML = '';
  document.body.innerHTML = '';
});

describe('the markup kept of the shown page', () => {
  it('carries, of the style sheets the page wrote as it ran, only the rules the markup uses', () => {
    document.head.insertAdjacentHTML(
      'beforeend',
      '<style data-slot="icon-images">.icon-image-0{background-image:url("data:image/svg+xml,x")}.icon-image-1{background-image:url("data:image/svg+xml,y")}</style>' +
        '<style>[data-toaster]{position:fixed}html[dir=rtl]{--toast-gap:1px}' +
        '@media (hover:hover){.title:hover{color:red}.toast:hover{color:blue}}' +
        '@keyframes fade{to{opacity:0}}@keyframes swipe{to{opacity:1}}.title::after{animation:fade 1s}</style>',
    );
    const markup = shownMarkup(drawn(HTML));
    expect(markup.endsWith(HTML)).toBe(true);
    const carried = markup.slice(0, -HTML.length);
    for (const used of ['.icon-image-0', '.title:hover', '@keyframes fade', '.title::after']) expect(carried).toContain(used);
    for (const unused of ['.icon-image-1', 'data-toaster', 'dir=rtl', '.toast', 'swipe']) expect(carried).not.toContain(unused);
    // A sheet none of whose rules are used is not carried at all.
    expect(carried.match(/<style>/g)).toHaveLength(2);
    expect(shownMarkup(drawn('<p>Nothing styled</p>'))).toBe('<p>Nothing styled</p>');
  });

  it('keeps the parts telling the state of the moment in place but not shown, and leaves the page as it was', () => {
    const root = drawn('<p>Buy milk</p><button data-live-state="">Synced just now</button>');
    const markup = shownMarkup(root);
    expect(markup).toBe('<p>Buy milk</p><button data-live-state="" style="visibility: hidden;">Synced just now</button>');
    expect(root.querySelector('button')!.getAttribute('style')).toBeNull();
  });
});
