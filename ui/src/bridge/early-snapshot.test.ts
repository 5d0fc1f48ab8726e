import { describe, expect, it } from 'vitest';
import { createBackendApi } from './backend-api';
import { earlySnapshot } from './early-snapshot';

function recorder(fail = false) {
  const calls: string[] = [];
  const api = createBackendApi(<T>(command: string) => {
    calls.push(command);
    return (fail ? Promise.reject('broken') : Promise.resolve({ revision: calls.length })) as Promise<T>;
  });
  return { calls, api };
}

describe('earlySnapshot', () => {
  it('the first getSnapshot takes the early answer; later ones and asks after it ask anew', async () => {
    const { calls, api } = recorder();
    const early = earlySnapshot(api);
    early.ask();
    early.ask();
    expect(calls).toEqual(['get_snapshot']);
    await expect(early.api.getSnapshot()).resolves.toEqual({ revision: 1 });
    early.ask();
    await expect(early.api.getSnapshot()).resolves.toEqual({ revision: 2 });
    expect(calls).toEqual(['get_snapshot', 'get_snapshot']);
  });

  it('without an ask getSnapshot asks itself, and a failed early answer rejects its taker', async () => {
    const plain = recorder();
    await expect(earlySnapshot(plain.api).api.getSnapshot()).resolves.toEqual({ revision: 1 });
    const failing = recorder(true);
    const early = earlySnapshot(failing.api);
    early.ask();
    await new Promise((next) => setTimeout(next, 0));
    await expect(early.api.getSnapshot()).rejects.toBe('broken');
    expect(failing.calls).toEqual(['get_snapshot']);
  });
});
