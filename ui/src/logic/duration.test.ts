import { describe, expect, it } from 'vitest';
import { durationText } from './duration';

describe('durationText', () => {
  it.each([
    [0, '0 min'], [1, '1 min'], [45, '45 min'], [59, '59 min'], [60, '1 h'],
    [90, '1 h 30 min'], [120, '2 h'], [600, '10 h'], [61, '1 h 1 min'],
  ])('%i minutes read %s', (minutes, text) => {
    expect(durationText(minutes)).toBe(text);
  });
});
