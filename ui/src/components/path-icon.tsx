// Icons drawn as one inline SVG path each: lucide's drawing joined into a single path, stroked (or
// filled) in the text colour by the rules of styles/index.css. Two plain elements an icon and no
// mask: a list that draws many rows a frame makes no paint layer or image for its icons.
import type { SVGAttributes } from 'react';

type IconNode = readonly (readonly [string, Readonly<Record<string, string | number>>])[];

interface IconData {
  name: string;
  size?: number;
  node: IconNode;
}

export interface PathIconOptions {
  strokeWidth?: 2 | 3;
  /** Filled with the colour as well as stroked (lucide's `fill="currentColor"`). */
  filled?: boolean;
}

/** An icon's drawing, made once per icon by `iconShape`. */
export interface IconShape {
  viewBox: string;
  d: string;
  className: string;
}

function n(value: string | number | undefined): number {
  return Number(value ?? 0);
}

/** The path data that draws one element of a lucide icon. */
export function elementPath(tag: string, a: Readonly<Record<string, string | number>>): string {
  switch (tag) {
    case 'path':
      return String(a.d);
    case 'circle':
    case 'ellipse': {
      const cx = n(a.cx);
      const cy = n(a.cy);
      const rx = n(a.rx ?? a.r);
      const ry = n(a.ry ?? a.r);
      return `M${cx - rx} ${cy}a${rx} ${ry} 0 1 0 ${2 * rx} 0a${rx} ${ry} 0 1 0 ${-2 * rx} 0z`;
    }
    case 'line':
      return `M${n(a.x1)} ${n(a.y1)}L${n(a.x2)} ${n(a.y2)}`;
    case 'polyline':
    case 'polygon':
      return `M${String(a.points).trim()}${tag === 'polygon' ? 'z' : ''}`;
    case 'rect': {
      const x = n(a.x);
      const y = n(a.y);
      const w = n(a.width);
      const h = n(a.height);
      const rx = Math.min(n(a.rx ?? a.ry), w / 2);
      const ry = Math.min(n(a.ry ?? a.rx), h / 2);
      if (rx === 0 || ry === 0) return `M${x} ${y}h${w}v${h}h${-w}z`;
      const arc = (dx: number, dy: number) => `a${rx} ${ry} 0 0 1 ${dx} ${dy}`;
      return `M${x + rx} ${y}h${w - 2 * rx}${arc(rx, ry)}v${h - 2 * ry}${arc(-rx, ry)}h${2 * rx - w}${arc(-rx, -ry)}v${2 * ry - h}${arc(rx, -ry)}z`;
    }
    default:
      throw new Error(`an icon's "${tag}" element cannot be drawn as a path`);
  }
}

/**
 * A path that follows others: a relative move at its start would move from where the one before
 * ended, so it moves from the origin first (a lone move draws nothing).
 */
function joinable(d: string, index: number): string {
  const trimmed = d.trim();
  return index > 0 && trimmed.startsWith('m') ? `M0 0${trimmed}` : trimmed;
}

/**
 * The drawing of a lucide icon. `module`: the icon's module
 * (`import * as flag from 'lucide-react/icons/flag'`), whose drawing data it reads.
 */
export function iconShape(module: unknown, { strokeWidth = 2, filled = false }: PathIconOptions = {}): IconShape {
  const icon = (module as { __iconData: IconData }).__iconData;
  const size = icon.size ?? 24;
  const modifiers = `${strokeWidth === 3 ? ' path-icon-bold' : ''}${filled ? ' path-icon-filled' : ''}`;
  return { viewBox: `0 0 ${size} ${size}`, d: icon.node.map(([tag, attributes], i) => joinable(elementPath(tag, attributes), i)).join(''), className: `path-icon${modifiers}` };
}

export interface PathIconProps extends SVGAttributes<SVGSVGElement> {
  icon: IconShape;
}

/** An icon of the text colour; hidden from assistive technology unless given a role and a name. */
export function PathIcon({ icon, className, ...rest }: PathIconProps) {
  return (
    <svg aria-hidden={rest.role === undefined ? true : undefined} {...rest} viewBox={icon.viewBox} className={className ? `${icon.className} ${className}` : icon.className}>
      <path d={icon.d} />
    </svg>
  );
}
