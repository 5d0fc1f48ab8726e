import { describe, expect, it } from 'vitest';
import { swipeCloses } from './drawer-swipe';

describe('swipeCloses', () => {
  it.each<[number, number, boolean]>([
    [-81, 2000, true],
    [-80, 2000, false],
    [-50, 100, true],
    [-40, 100, false],
    [120, 50, false],
    [-10, 0, false],
    [-5, 5, false],
  ])('%i px in %i ms: %s', (dx, ms, closes) => expect(swipeCloses(dx, ms)).toBe(closes));
});
