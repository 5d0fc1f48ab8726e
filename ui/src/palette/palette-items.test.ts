import { describe, expect, it } from 'vitest';
import { task } from '@/logic/test-tasks';
import { labelMatches, paletteTasks } from './palette-items';

describe('paletteTasks', () => {
  it('finds summary or description ignoring case, open first, then by summary', () => {
    const tasks = [
      task({ id: 'a', summary: 'Zebra milk' }),
      task({ id: 'b', summary: 'almond MILK', status: 'completed' }),
      task({ id: 'c', summary: 'Bread', description: 'with milk' }),
      task({ id: 'd', summary: 'Eggs' }),
    ];
    expect(paletteTasks(tasks, ' Milk ').map((t) => t.id)).toEqual(['c', 'a', 'b']);
  });

  it.each([['', 0], ['   ', 0], ['zzz', 0], ['task', 30]])('%j gives %i of 40', (input, count) => {
    const tasks = Array.from({ length: 40 }, (_, n) => task({ summary: `Task ${n}` }));
    expect(paletteTasks(tasks, input)).toHaveLength(count);
  });
});

describe('labelMatches', () => {
  it.each<[string, string, boolean]>([
    ['Light theme', 'light', true],
    ['Light theme', '', true],
    ['Sync now', 'SYNC', true],
    ['Sync now', 'settings', false],
  ])('%s / %j', (label, input, expected) => expect(labelMatches(label, input)).toBe(expected));
});
