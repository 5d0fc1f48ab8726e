import { describe, expect, it } from 'vitest';
import { matchList } from './match-list';

const lists = (...names: string[]) => names.map((name) => ({ name }));

describe('matchList', () => {
  it.each([
    ['groc', lists('Work', 'Groceries'), 'Groceries'],
    ['home-work', lists('Homework', 'Home work'), 'Home work'],
    ['home-work', lists('Homework'), 'Homework'],
    ['home_work', lists('Home.work'), 'Home.work'],
    ['WORK', lists('Homework', 'Work'), 'Work'],
    ['work', lists('Homework', 'Workshop'), 'Workshop'],
    ['work', lists('Homework'), 'Homework'],
    ['personal', lists('Work'), null],
    ['', lists('Work'), null],
    [null, lists('Work'), null],
    ['w', lists('Work', 'Wishes'), 'Work'],
  ])('%j in %j finds %j', (name, given, expected) => {
    expect(matchList(name, given)?.name ?? null).toBe(expected);
  });
});
