import { describe, expect, it } from 'vitest';
import type { SectionRow } from '@/logic/rows';
import type { ViewSection } from '@/logic/sections';
import { task } from '@/logic/test-tasks';
import type { ShownSection } from './row-motion';
import { rowElementId, rowPositions } from './row-positions';

function section(id: string, leaving: boolean[]): ShownSection {
  const rows = leaving.map((l) => ({ row: { task: task(), depth: 0, childCount: 0, childDone: 0, hasVisibleChildren: false } as SectionRow, leaving: l }));
  return { section: { id, title: null, rows: [] } satisfies ViewSection, rows };
}

describe('rowPositions', () => {
  it('counts each section apart and skips rows that are leaving', () => {
    expect(rowPositions([section('a', [false, true, false, false]), section('b', [true]), section('c', [])])).toEqual([
      { places: [1, 0, 2, 3], count: 3 },
      { places: [0], count: 0 },
      { places: [], count: 0 },
    ]);
  });
});

describe('rowElementId', () => {
  it('is a valid, distinct element id for task ids with slashes, spaces and quotes', () => {
    const ids = ['/dav.php/calendars/alice/work/A.ics', '/dav.php/calendars/alice/work/A .ics', '/a/"b".ics'].map(rowElementId);
    for (const id of ids) expect(id).not.toMatch(/\s/);
    expect(new Set(ids).size).toBe(3);
  });
});
