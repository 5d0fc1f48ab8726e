import { describe, expect, it } from 'vitest';
import type { ViewSection } from '@/logic/sections';
import { flatRows } from '@/logic/rows';
import { task } from '@/logic/test-tasks';
import { drawnWithGaps } from './row-gaps';
import { drawnRows, indexRows, placeRows } from './row-window';
import type { ShownSection } from './row-motion';

const tasks = Array.from({ length: 40 }, (_, i) => task({ id: `t${i}` }));
const shownSection = (id: string, title: string | null, from: number, to: number): ShownSection => {
  const section: ViewSection = { id, title, rows: flatRows(tasks.slice(from, to), tasks) };
  return { section, rows: section.rows.map((row) => ({ row, leaving: false })) };
};
// Rows are 10 high, t5 is 30; headings are 20 high. "overdue" (titled) holds t0-t9 from 20 to 140
// (its rows start at 20), the untitled "open" holds t10-t39 from 140 to 440.
const shown = [shownSection('overdue', 'Overdue', 0, 10), shownSection('open', null, 10, 40)];
const index = indexRows(shown);
const layout = placeRows(
  index,
  index.keys.map((keys) => Float64Array.from(keys, (key) => (key === 't5' ? 30 : 10))),
  [20, 0],
);

describe('indexRows and placeRows', () => {
  it('places rows one after the other below their headings', () => {
    expect(layout.sections.map((s) => s.rowsTop)).toEqual([20, 140]);
    expect(Array.from(layout.sections[0].tops)).toEqual([0, 10, 20, 30, 40, 50, 80, 90, 100, 110, 120]);
    expect(layout.sections[1].tops[30]).toBe(300);
    expect(layout.places.get('t12')).toEqual({ section: 1, index: 2 });
  });

  it('finds the same places for keys asked again and again (sought at first, then from a map)', () => {
    const { places } = indexRows(shown);
    for (let round = 0; round < 3; round += 1) {
      expect([places.get('t0'), places.get('t9'), places.get('t10'), places.get('t39'), places.get('gone')]).toEqual([
        { section: 0, index: 0 },
        { section: 0, index: 9 },
        { section: 1, index: 0 },
        { section: 1, index: 29 },
        undefined,
      ]);
    }
  });
});

describe('drawnRows', () => {
  it.each<[string, number, number, (string | null)[], number[][]]>([
    ['the band within one section (a row ending where it starts is out)', 60, 95, [], [[4, 5], []]],
    ['a band across both', 125, 165, [], [[8, 9], [0, 1, 2]]],
    ['nothing above the rows', -50, 15, [], [[], []]],
    ['kept rows outside the band, in order', 300, 320, ['t2', null, 't39', 't30'], [[2], [16, 17, 20, 29]]],
    ['a kept row already in the band once', 300, 320, ['t26'], [[], [16, 17]]],
  ])('%s', (_, from, to, keep, expected) => {
    expect(drawnRows(layout, from, to, keep)).toEqual(expected);
  });
});

describe('drawnWithGaps', () => {
  it('stands gaps of their height in for the rows between and around', () => {
    expect(drawnWithGaps(10, [2, 3, 7], layout.sections[0].tops)).toEqual([
      { gap: true, from: 0, height: 20 },
      { gap: false, index: 2 },
      { gap: false, index: 3 },
      { gap: true, from: 4, height: 50 },
      { gap: false, index: 7 },
      { gap: true, from: 8, height: 20 },
    ]);
    expect(drawnWithGaps(3, [], new Float64Array([0, 10, 20, 30]))).toEqual([{ gap: true, from: 0, height: 30 }]);
  });
});
