import { describe, expect, it } from 'vitest';
import type { TaskList } from '@/bridge/records';
import { task } from '@/logic/test-tasks';
import { colorNames, initialColor, listColors, matchCountText, tagDialogDescription, typedTagName } from './dialog-rules';

const list = (color: string | null): TaskList => ({ id: 'L1', name: 'Inbox', color, order: null, readOnly: false });
const now = new Date('2025-03-05T10:00:00Z');

describe('initialColor', () => {
  it.each<[string, TaskList | null, number, string]>([
    ['create draws from the twelve', null, 0.99, '#64748B'],
    ['create, first', null, 0, '#3B82F6'],
    ['edit: the list’s colour with alpha', list('#ec4899ff'), 0, '#EC4899'],
    ['edit: no colour gives the first', list(null), 0.5, '#3B82F6'],
  ])('%s', (_name, l, r, expected) => expect(initialColor(l, () => r)).toBe(expected));
  it('offers twelve colours', () => expect(listColors).toHaveLength(12));
  it('names each colour once', () => expect(new Set(listColors.map((c) => colorNames[c])).size).toBe(12));
});

describe('matchCountText', () => {
  const tasks = [
    task({ categories: ['work'] }),
    task({ categories: ['Work'], status: 'completed' }),
    task({ categories: ['home'] }),
  ];
  it.each([
    ['#work', '1 task matches right now.'],
    ['#work is:done', '1 task matches right now.'],
    ['', '2 tasks match right now.'],
    ['zzz', '0 tasks match right now.'],
  ])('%j', (query, text) => expect(matchCountText(tasks, [list(null)], query, now)).toBe(text));
});

describe('typedTagName', () => {
  it.each([
    ['  #Work ', 'Work'],
    ['my  big\ttag', 'my-big-tag'],
    ['##x', '#x'],
    ['   ', ''],
  ])('%j → %j', (typed, name) => expect(typedTagName(typed)).toBe(name));
});

describe('tagDialogDescription', () => {
  it.each<[string[][], string]>([
    [[['work']], 'Changes the tag on 1 task, everywhere they sync.'],
    [[['Work'], ['WORK', 'x'], ['home']], 'Changes the tag on 2 tasks, everywhere they sync.'],
  ])('%j', (cats, text) => expect(tagDialogDescription(cats.map((c) => task({ categories: c })), 'work')).toBe(text));
});
