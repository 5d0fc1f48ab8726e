import { describe, expect, it } from 'vitest';
import { type KeptResult, keptValue } from './use-kept-memo';

describe('keptValue', () => {
  it('works a value out once per set of dependencies while it is one of the last two', () => {
    const kept: KeptResult<string>[] = [];
    const computed: string[] = [];
    const shared = {};
    const ask = (n: number) =>
      keptValue(
        kept,
        () => {
          computed.push(`${n}`);
          return `value ${n}`;
        },
        [n, shared],
      );
    expect([1, 1, 2, 1, 3, 2, 1].map(ask)).toEqual(['value 1', 'value 1', 'value 2', 'value 1', 'value 3', 'value 2', 'value 1']);
    expect(computed).toEqual(['1', '2', '3', '1']);
    expect(keptValue(kept, () => 'other', [1, {}])).toBe('other');
  });
});
