import { describe, expect, it } from 'vitest';
import { bindingsOf, type PageAction } from './action';

describe('action keys', () => {
  // A key does what the action's menu item would: nothing while it is greyed out.
  it.each<[string, number | null, number]>([
    ['an enabled action on its target', 2, 1],
    ['a disabled action', 1, 0],
    ['no target', null, 0],
  ])('%s', (_, target, runs) => {
    let ran = 0;
    const action: PageAction<number> = { id: 'x', label: 'X', keys: [{ keys: 'x' }], enabled: (n) => n > 1, run: () => (ran += 1) };
    const [binding] = bindingsOf([action], () => target);
    binding!.handler({ repeat: false } as KeyboardEvent);
    expect(ran).toBe(runs);
  });
});
