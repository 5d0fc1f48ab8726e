import { describe, expect, it } from 'vitest';
import { cn } from './cn';

describe('cn', () => {
  it.each([
    [['px-2', 'px-4'], 'px-4'],
    [['a', false, null, undefined, 'b'], 'a b'],
    [['text-sm', { 'font-bold': true, hidden: false }], 'text-sm font-bold'],
  ])('joins %j', (input, expected) => {
    expect(cn(...input)).toBe(expected);
  });
});
