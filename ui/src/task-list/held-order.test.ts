import { describe, expect, it } from 'vitest';
import type { ViewSection } from '@/logic/sections';
import { task } from '@/logic/test-tasks';
import { keepOrder } from './held-order';

const row = (id: string, summary = id) => ({ task: task({ id, summary }), depth: 0, childCount: 0, childDone: 0, hasVisibleChildren: false });
const rows = Object.fromEntries(['a', 'b', 'c', 'd', 'e'].map((id) => [id, row(id)]));
const section = (id: string, ids: string, by: Record<string, ReturnType<typeof row>> = rows): ViewSection => ({
  id,
  title: null,
  rows: [...ids].map((i) => by[i]!),
});
const shape = (sections: readonly ViewSection[]) => sections.map((s) => `${s.id}:${s.rows.map((r) => r.task.id).join('')}`);

describe('keepOrder', () => {
  it.each<[string, ViewSection[], ViewSection[], string[]]>([
    ['a new order waits', [section('open', 'abc')], [section('open', 'cab')], ['open:abc']],
    ['a row gone leaves, a new one comes last', [section('open', 'abc')], [section('open', 'dca')], ['open:acd']],
    ['a row moved to another section stays in its own', [section('today', 'ab'), section('overdue', 'c')], [section('overdue', 'bc'), section('today', 'a')], ['today:ab', 'overdue:c']],
    ['a new section comes last', [section('open', 'ab')], [section('later', 'e'), section('open', 'ba')], ['open:ab', 'later:e']],
    ['a section the view no longer has goes once empty', [section('open', 'a'), section('done', 'b')], [section('open', '')], ['open:']],
  ])('%s', (_, before, next, expected) => {
    expect(shape(keepOrder(before, next))).toEqual(expected);
  });

  it('shows each row as the new sections have it, and gives the new sections back when the order is the same', () => {
    const renamed = { ...rows, b: row('b', 'Renamed') };
    const next = [section('open', 'ab', renamed)];
    expect(keepOrder([section('open', 'ab')], next)).toBe(next);
    const held = keepOrder([section('open', 'ba')], next);
    expect(held[0]!.rows.map((r) => r.task.summary)).toEqual(['Renamed', 'a']);
  });
});
