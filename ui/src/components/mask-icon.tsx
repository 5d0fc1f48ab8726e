// Icons drawn as one plain element each: the icon's shape (lucide's own drawing, stroked as lucide
// strokes it) is a CSS mask over the text colour. Each icon's rule is made once, so a list that
// draws many rows a frame creates no SVG trees for them.
import type { HTMLAttributes } from 'react';

type IconNode = readonly (readonly [string, Readonly<Record<string, string | number>>])[];

interface IconData {
  name: string;
  size?: number;
  node: IconNode;
}

export interface MaskIconOptions {
  strokeWidth?: number;
  /** Filled with the colour as well as stroked (lucide's `fill="currentColor"`). */
  filled?: boolean;
}

/** The layer keeps Tailwind's utilities stronger than these rules (display, size, colour). */
const BASE_RULE =
  '.mask-icon{display:block;flex-shrink:0;pointer-events:none;background-color:currentColor;forced-color-adjust:none;' +
  '-webkit-mask-position:center;mask-position:center;-webkit-mask-size:100% 100%;mask-size:100% 100%;' +
  '-webkit-mask-repeat:no-repeat;mask-repeat:no-repeat}';

const made = new Map<string, string>();
let sheet: HTMLStyleElement | null = null;

function escapeAttribute(value: string | number): string {
  return String(value).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
}

function svgText(icon: IconData, { strokeWidth = 2, filled = false }: MaskIconOptions): string {
  const size = icon.size ?? 24;
  const children = icon.node
    .map(([tag, attributes]) => {
      const text = Object.entries(attributes)
        .filter(([name]) => name !== 'key')
        .map(([name, value]) => ` ${name}="${escapeAttribute(value)}"`)
        .join('');
      return `<${tag}${text}/>`;
    })
    .join('');
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${size} ${size}" ` +
    `fill="${filled ? '#000' : 'none'}" stroke="#000" stroke-width="${strokeWidth}" stroke-linecap="round" stroke-linejoin="round">` +
    `${children}</svg>`
  );
}

function addRule(rule: string): void {
  if (typeof document === 'undefined') return;
  if (!sheet) {
    sheet = document.createElement('style');
    sheet.dataset.slot = 'mask-icons';
    sheet.textContent = `@layer components{${BASE_RULE}}`;
    document.head.append(sheet);
  }
  sheet.textContent = `${sheet.textContent!.slice(0, -1)}${rule}}`;
}

/**
 * The class that draws a lucide icon as a mask. `module`: the icon's module
 * (`import * as flag from 'lucide-react/icons/flag'`), whose drawing data it reads.
 */
export function maskIconClass(module: unknown, options: MaskIconOptions = {}): string {
  const icon = (module as { __iconData: IconData }).__iconData;
  const key = `${icon.name}-${options.strokeWidth ?? 2}${options.filled ? '-filled' : ''}`;
  const existing = made.get(key);
  if (existing) return existing;
  const className = `mask-icon-${key.replace(/[^a-z0-9-]/gi, '_')}`;
  const url = `url("data:image/svg+xml,${encodeURIComponent(svgText(icon, options))}")`;
  addRule(`.${className}{-webkit-mask-image:${url};mask-image:${url}}`);
  made.set(key, className);
  return className;
}

export interface MaskIconProps extends HTMLAttributes<HTMLSpanElement> {
  /** A class made by `maskIconClass`. */
  icon: string;
}

/** An icon of the text colour; hidden from assistive technology unless given a role and a name. */
export function MaskIcon({ icon, className, ...rest }: MaskIconProps) {
  return <span aria-hidden={rest.role === undefined ? true : undefined} {...rest} className={className ? `mask-icon ${icon} ${className}` : `mask-icon ${icon}`} />;
}
