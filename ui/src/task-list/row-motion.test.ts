import { describe, expect, it } from 'vitest';
import type { ViewSection } from '@/logic/sections';
import { flatRows } from '@/logic/rows';
import { task } from '@/logic/test-tasks';
import { glides, rowChange, shownAfterEdit, shownInSamePlaces, withLeavingRows } from './row-motion';

const tasks = Array.from({ length: 30 }, (_, i) => task({ id: `t${i}` }));
const section = (id: string, ...ids: number[]): ViewSection => ({
  id,
  title: null,
  rows: flatRows(ids.map((i) => tasks[i]!), tasks),
});
const range = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => from + i);

describe('rowChange', () => {
  it.each<[string, ViewSection[], ViewSection[], number, string[], boolean]>([
    ['one leaves', [section('open', 0, 1, 2)], [section('open', 0, 2)], 0, ['t1'], true],
    ['a move only', [section('open', 0, 1)], [section('open', 1, 0)], 0, [], true],
    ['twenty changes still animate', [section('open', ...range(0, 10))], [section('open', ...range(10, 20))], 10, range(0, 10).map((i) => `t${i}`), true],
    ['more than twenty do not', [section('open', ...range(0, 10))], [section('open', ...range(10, 21))], 11, range(0, 10).map((i) => `t${i}`), false],
    ['one leaves, one comes', [section('open', 0, 1, 2)], [section('open', 0, 2, 3)], 1, ['t1'], true],
    ['rows come back in place', [section('open', 0, 3)], [section('open', 0, 1, 2, 3, 4)], 3, [], true],
    ['a narrower search, across sections', [section('overdue', 0, 1), section('open', ...range(2, 30))], [section('overdue', 1), section('open', 2, 29)], 0, [0, ...range(3, 29)].map((i) => `t${i}`), false],
    ['the same rows', [section('open', 0, 1, 2)], [section('open', 0, 1, 2)], 0, [], true],
    ['nothing left', [section('open', 0, 1)], [section('open')], 0, ['t0', 't1'], true],
    ['a row moved to another section', [section('overdue', 0), section('open', 1, 2)], [section('overdue'), section('open', 1, 2, 0)], 0, [], true],
  ])('%s', (_, before, after, entering, leaving, animate) => {
    expect(rowChange(before, after)).toEqual({ entering, leaving, animate });
  });
});

describe('withLeavingRows', () => {
  it('puts leaving rows back at their old places in their section', () => {
    const before = [section('overdue', 5), section('open', 0, 1, 2, 3)];
    const after = [section('open', 0, 2, 4)];
    const shown = withLeavingRows(before, after, new Set(['t1', 't3', 't5']));
    expect(shown.map((s) => s.rows.map((r) => `${r.row.task.id}${r.leaving ? '-' : ''}`))).toEqual([['t0', 't1-', 't2', 't3-', 't4']]);
  });
});

describe('shownAfterEdit', () => {
  const edited = (s: ViewSection, at: number): ViewSection => ({ ...s, rows: s.rows.map((r, i) => (i === at ? { ...r, task: { ...r.task, summary: 'edited' } } : r)) });
  const before = [section('overdue', 5), section('open', 0, 1, 2, 3)];
  const drawn = withLeavingRows([], before, new Set());
  const leaving = withLeavingRows(before, [before[0]!, section('open', 0, 2, 3)], new Set(['t1']));
  it.each<[string, ReturnType<typeof withLeavingRows>, ViewSection[], boolean]>([
    ['a task edited in place', drawn, [before[0]!, edited(before[1]!, 2)], true],
    ['tasks edited in two sections', drawn, [edited(before[0]!, 0), edited(before[1]!, 0)], true],
    ['nothing edited', drawn, before, true],
    ['a row fewer', drawn, [before[0]!, section('open', 0, 1, 2)], false],
    ['another section', drawn, [section('today', 5), before[1]!], false],
    ['a section fewer', drawn, [before[1]!], false],
    ['rows still leaving', leaving, [before[0]!, edited(section('open', 0, 2, 3), 0)], false],
  ])('%s', (_, shown, after, made) => {
    const out = shownAfterEdit(shown, after);
    if (!made) return expect(out).toBeNull();
    // What drawing the sections anew gives; the unchanged rows' objects and sections kept.
    expect(out).toEqual(withLeavingRows(before, after, new Set()));
    out!.forEach((s, i) => s.rows.forEach((r, n) => r.row === shown[i]!.rows[n]!.row && expect(r).toBe(shown[i]!.rows[n])));
    expect(shownInSamePlaces(shown, out!)).toBe(true);
  });
});

describe('glides', () => {
  // The visible part is 1000 to 1500; rows glide between 500 and 2500.
  it.each<[number, number, boolean]>([
    [1100, 1200, true],
    [500, 4000, true],
    [4000, 2500, true],
    [0, 400, false],
    [2600, 5000, false],
    [1200, 1200, false],
  ])('from %d to %d: %s', (from, to, expected) => {
    expect(glides(from, to, 1000, 500)).toBe(expected);
  });
});
