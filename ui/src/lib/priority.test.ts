import { describe, expect, it } from 'vitest';
import { priorityLevel, priorityLevels } from './priority';

describe('priorityLevel', () => {
  it.each([
    [0, 'none'],
    [1, 'high'],
    [4, 'high'],
    [5, 'medium'],
    [6, 'low'],
    [9, 'low'],
    [10, 'none'],
    [-1, 'none'],
    [null, 'none'],
  ])('%j is %s', (priority, level) => {
    expect(priorityLevel(priority)).toBe(level);
  });

  it('each level sets a value of its own level', () => {
    expect(priorityLevels.map((l) => [l.level, l.value, priorityLevel(l.value)])).toEqual([
      ['high', 1, 'high'],
      ['medium', 5, 'medium'],
      ['low', 9, 'low'],
      ['none', 0, 'none'],
    ]);
  });
});
