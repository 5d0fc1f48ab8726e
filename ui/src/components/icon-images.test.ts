import { describe, expect, it } from 'vitest';
import * as checkIcon from 'lucide-react/icons/check';
import * as flagIcon from 'lucide-react/icons/flag';
import * as repeatIcon from 'lucide-react/icons/repeat';
import { iconDocument, iconRules, type IconTone } from './icon-images';
import { iconShape } from './path-icon';

const colours: Record<string, string> = { 'muted-foreground': 'oklch(50% 0 0)', foreground: 'oklch(14.5% 0 0)', 'priority-high': '#e11d48' };
const colourOf = (tone: IconTone) => colours[tone];

/** The SVG documents of the background images in the rules, decoded, with their selectors. */
function images(rules: string): [string, string][] {
  return rules.split('\n').map((rule) => {
    const [, selector, data] = /^(.+?)\{background-image:url\("data:image\/svg\+xml,([^"]+)"\)\}+$/.exec(rule) ?? [];
    return [selector, decodeURIComponent(data)];
  });
}

describe('icon images', () => {
  it.each([
    ['a stroked icon', iconShape(repeatIcon), 'fill="none" stroke="C" stroke-width="2"'],
    ['a bold icon', iconShape(checkIcon, { strokeWidth: 3 }), 'fill="none" stroke="C" stroke-width="3"'],
    ['a filled icon', iconShape(flagIcon, { filled: true }), 'fill="C" stroke="C" stroke-width="2"'],
  ])('draws %s as the inline icon is drawn', (_name, shape, paint) => {
    expect(iconDocument(shape, 'C')).toBe(
      `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" ${paint} stroke-linecap="round" stroke-linejoin="round"><path d="${shape.d}"/></svg>`,
    );
  });

  it('writes each image in its colour of the theme, and another under the pointer where one can hover', () => {
    const repeat = iconShape(repeatIcon);
    const flag = iconShape(flagIcon, { filled: true });
    const rules = iconRules(
      [
        { className: 'icon-image-0', shape: repeat, tone: 'muted-foreground', hoverTone: 'foreground' },
        { className: 'icon-image-1', shape: flag, tone: 'priority-high' },
      ],
      colourOf,
    );
    // Colours such as "50%" and "#" are escaped: the data URL stays one image.
    expect(images(rules)).toEqual([
      ['.icon-image-0', iconDocument(repeat, 'oklch(50% 0 0)')],
      ['@media (hover:hover){:hover>.icon-image-0', iconDocument(repeat, 'oklch(14.5% 0 0)')],
      ['.icon-image-1', iconDocument(flag, '#e11d48')],
    ]);
  });
});
