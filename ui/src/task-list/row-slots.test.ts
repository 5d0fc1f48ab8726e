import { describe, expect, it } from 'vitest';
import { assignSlots, noSlots } from './row-slots';

describe('assignSlots', () => {
  it('keeps the keys of rows still drawn and gives new rows the keys of rows gone', () => {
    const first = assignSlots(noSlots(), ['a', 'b', 'c', 'd']);
    expect([...first.keys.values()]).toEqual(['r0', 'r1', 'r2', 'r3']);
    // Scrolled on by two rows: c and d keep theirs, e and f take those of a and b.
    const second = assignSlots(first, ['c', 'd', 'e', 'f']);
    expect(Object.fromEntries(second.keys)).toEqual({ c: 'r2', d: 'r3', e: 'r0', f: 'r1' });
    // More rows than keys freed: new keys, never one in use.
    const third = assignSlots(second, ['a', 'c', 'd', 'e', 'f', 'g']);
    expect(Object.fromEntries(third.keys)).toEqual({ a: 'r4', c: 'r2', d: 'r3', e: 'r0', f: 'r1', g: 'r5' });
    expect(new Set(third.keys.values()).size).toBe(6);
  });

  it('gives the same keys when worked out again for the same rows', () => {
    const before = assignSlots(noSlots(), ['a', 'b']);
    expect(assignSlots(before, ['b', 'c'])).toEqual(assignSlots(before, ['b', 'c']));
  });
});
