import { describe, expect, it } from 'vitest';
import { normalizeTime, stepTime } from './time-text';

describe('normalizeTime', () => {
  it.each([
    ['9', 1, '09:00'],
    ['930', 1, '09:30'],
    ['9:30', 1, '09:30'],
    ['09.05', 1, '09:05'],
    [' 23:59 ', 1, '23:59'],
    ['', 1, ''],
    ['24:00', 1, null],
    ['9:60', 1, null],
    ['noon', 1, null],
    ['9:07', 15, '09:00'],
    ['9:08', 15, '09:15'],
    ['23:55', 15, '23:45'],
  ])('%j in steps of %i is %j', (text, step, expected) => {
    expect(normalizeTime(text, step)).toBe(expected);
  });
});

describe('stepTime', () => {
  it.each([
    ['09:00', 1, 15, '09:15'],
    ['09:10', -1, 15, '09:00'],
    ['00:00', -1, 15, '00:00'],
    ['23:45', 1, 15, '23:45'],
    ['', 1, 1, '00:01'],
  ])('%j moved %i steps of %i is %j', (text, delta, step, expected) => {
    expect(stepTime(text, delta, step)).toBe(expected);
  });
});
