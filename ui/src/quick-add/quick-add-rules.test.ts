import { describe, expect, it } from 'vitest';
import type { Snapshot, TaskList } from '@/bridge/records';
import { parseQuickAdd } from '@/logic/quick-add';
import { chooseSelection, quickAddTarget, quickAddTask, writableLists } from './quick-add-rules';

const list = (id: string, order: number | null, readOnly = false): TaskList => ({ id, name: id, color: null, order, readOnly });
const snapshotOf = (lists: TaskList[]): Snapshot => ({ revision: 1, account: null, lists, tasks: [], lastSync: null, pending: 0, conflicts: [] });

describe('writableLists', () => {
  it('drops read-only lists and orders by order (none last), then by name', () => {
    const lists = [list('Zeta', null), list('beta', 2), list('Shared', 0, true), list('Alpha', 2), list('Gamma', 999_999_999), list('Delta', null)];
    expect(writableLists(snapshotOf(lists)).map((l) => l.id)).toEqual(['Alpha', 'beta', 'Gamma', 'Delta', 'Zeta']);
  });

  it('has nothing without a snapshot', () => {
    expect(writableLists(null)).toEqual([]);
  });
});

describe('chooseSelection', () => {
  const lists = [list('A', 0), list('B', 1)];
  it.each<[string | null, unknown, string | null, readonly TaskList[]]>([
    ['B', 'A', 'B', lists],
    ['gone', 'B', 'B', lists],
    [null, 'B', 'B', lists],
    ['gone', 'also gone', 'A', lists],
    [null, 42, 'A', lists],
    ['A', 'B', null, []],
  ])('selected %j, stored %j: %j', (selected, stored, expected, given) => {
    expect(chooseSelection(given, selected, stored)).toBe(expected);
  });
});

describe('quickAddTarget', () => {
  const lists = [list('Groceries', 0), list('Work', 1)];
  it.each([
    ['groc', 'Work', 'Groceries', 'Groceries'],
    ['nolist', 'Work', null, 'Work'],
    [null, 'Work', null, 'Work'],
    [null, 'gone', null, null],
  ])('typed %j with %j selected', (typed, selected, matched, target) => {
    const found = quickAddTarget(typed, lists, selected);
    expect(found.matched?.id ?? null).toBe(matched);
    expect(found.list?.id ?? null).toBe(target);
  });
});

describe('quickAddTask', () => {
  it('carries exactly the six fields of the parse, nulls included', () => {
    const fields = parseQuickAdd('Buy stamps #post @work', new Date(2025, 2, 5, 10, 0));
    expect(quickAddTask(fields)).toStrictEqual({ summary: 'Buy stamps', due: null, start: null, priority: null, categories: ['post'], rrule: null });
    expect(Object.keys(quickAddTask(fields))).toEqual(['summary', 'due', 'start', 'priority', 'categories', 'rrule']);
  });
});
