import { describe, expect, it } from 'vitest';
import * as gitMergeIcon from 'lucide-react/icons/git-merge';
import * as xIcon from 'lucide-react/icons/x';
import { elementPath, iconShape } from './path-icon';

describe('elementPath', () => {
  it.each([
    ['path', { d: 'M4 22V4' }, 'M4 22V4'],
    ['circle', { cx: '18', cy: '18', r: '3' }, 'M15 18a3 3 0 1 0 6 0a3 3 0 1 0 -6 0z'],
    ['ellipse', { cx: 12, cy: 5, rx: 9, ry: 3 }, 'M3 5a9 3 0 1 0 18 0a9 3 0 1 0 -18 0z'],
    ['line', { x1: '2', y1: '3', x2: '4', y2: '5' }, 'M2 3L4 5'],
    ['polyline', { points: '1 2 3 4' }, 'M1 2 3 4'],
    ['polygon', { points: '1 2 3 4 5 6' }, 'M1 2 3 4 5 6z'],
    ['rect', { x: 2, y: 3, width: 10, height: 8 }, 'M2 3h10v8h-10z'],
    ['rect', { x: 2, y: 3, width: 10, height: 8, rx: 2 }, 'M4 3h6a2 2 0 0 1 2 2v4a2 2 0 0 1 -2 2h-6a2 2 0 0 1 -2 -2v-4a2 2 0 0 1 2 -2z'],
  ])('draws a %s', (tag, attributes, d) => {
    expect(elementPath(tag, attributes)).toBe(d);
  });

  it('refuses an element it cannot draw', () => {
    expect(() => elementPath('text', {})).toThrow(/"text"/);
  });
});

it('joins every element of an icon into one path with its options as classes', () => {
  const shape = iconShape(gitMergeIcon, { strokeWidth: 3, filled: true });
  expect(shape).toEqual({
    viewBox: '0 0 24 24',
    d: 'M15 18a3 3 0 1 0 6 0a3 3 0 1 0 -6 0zM3 6a3 3 0 1 0 6 0a3 3 0 1 0 -6 0zM6 21V9a9 9 0 0 0 9 9',
    className: 'path-icon path-icon-bold path-icon-filled',
  });
  expect(iconShape(gitMergeIcon).className).toBe('path-icon');
});

it('keeps a later path that starts with a relative move where it was', () => {
  expect(iconShape(xIcon).d).toBe('M18 6 6 18M0 0m6 6 12 12');
});
