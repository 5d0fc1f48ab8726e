// Icons drawn as background images in the theme's colours, for elements drawn many times a frame
// (a task row's icons): one plain element an icon, painted as one image, where an inline SVG is an
// element tree with a transform and a clip of its own. An image cannot take the text colour, so
// each icon is made in the colour it is shown in; the page's style sheet of them is written anew in
// the colours of the theme shown whenever the root element's classes change (the `dark` class).
import { type IconShape } from './path-icon';

/** A colour of the theme an icon image is drawn in: the name of its variable, without the dashes. */
export type IconTone = 'muted-foreground' | 'foreground' | 'background' | 'destructive' | 'priority-high' | 'priority-medium' | 'priority-low';

interface IconImage {
  className: string;
  shape: IconShape;
  tone: IconTone;
  /** Drawn in this colour while the icon's parent is under the pointer. */
  hoverTone?: IconTone;
}

const images: IconImage[] = [];
let sheet: HTMLStyleElement | null = null;

/** The SVG document of an icon, in the stroke (and fill) of `path-icon` in styles/index.css. */
export function iconDocument(shape: IconShape, color: string): string {
  const bold = shape.className.includes('path-icon-bold');
  const filled = shape.className.includes('path-icon-filled');
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${shape.viewBox}" fill="${filled ? color : 'none'}" stroke="${color}" ` +
    `stroke-width="${bold ? 3 : 2}" stroke-linecap="round" stroke-linejoin="round"><path d="${shape.d}"/></svg>`
  );
}

function imageUrl(shape: IconShape, color: string): string {
  return `url("data:image/svg+xml,${encodeURIComponent(iconDocument(shape, color))}")`;
}

/** The style sheet's rules for the images in the given colours (by tone). */
export function iconRules(list: readonly IconImage[], colorOf: (tone: IconTone) => string): string {
  const rules: string[] = [];
  for (const image of list) {
    rules.push(`.${image.className}{background-image:${imageUrl(image.shape, colorOf(image.tone))}}`);
    // As Tailwind's `hover:` variant: only where the pointer can hover.
    if (image.hoverTone)
      rules.push(`@media (hover:hover){:hover>.${image.className}{background-image:${imageUrl(image.shape, colorOf(image.hoverTone))}}}`);
  }
  return rules.join('\n');
}

function writeSheet(): void {
  if (!sheet) return;
  const style = getComputedStyle(document.documentElement);
  const text = iconRules(images, (tone) => style.getPropertyValue(`--${tone}`).trim());
  // Another class of the root leaves the colours as they were: the sheet is not touched.
  if (sheet.textContent !== text) sheet.textContent = text;
}

/**
 * Puts the style sheet of the icon images on the page, once; it follows the theme from then on.
 * Called by every drawing of an image icon (the check is a comparison).
 */
export function installIconImages(): void {
  if (sheet || typeof document === 'undefined') return;
  sheet = document.createElement('style');
  sheet.dataset.slot = 'icon-images';
  document.head.appendChild(sheet);
  writeSheet();
  // Runs before the next frame is drawn: the icons change colour with the page, never after it.
  new MutationObserver(writeSheet).observe(document.documentElement, { attributes: true, attributeFilter: ['class'] });
}

/** The class names of every icon image made so far, one entry an image. */
export function iconImageClasses(): string[] {
  return images.map((image) => `icon-image ${image.className}`);
}

/** An icon's image in one colour of the theme (and another under the pointer): its class names. */
export function iconImage(shape: IconShape, tone: IconTone, hoverTone?: IconTone): string {
  const className = `icon-image-${images.length}`;
  images.push({ className, shape, tone, hoverTone });
  if (sheet) writeSheet();
  return `icon-image ${className}`;
}
