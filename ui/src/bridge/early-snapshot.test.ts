import { describe, expect, it } from 'vitest';
import type { Snapshot } from './records';
import { earlySnapshot } from './early-snapshot';

function recorder(fail = false) {
  let reads = 0;
  const load = () => {
    reads += 1;
    return fail ? Promise.reject('broken') : Promise.resolve({ revision: reads } as Snapshot);
  };
  return { load, reads: () => reads };
}

describe('earlySnapshot', () => {
  it('the first read takes the early answer; later ones and asks after it read anew', async () => {
    const { load, reads } = recorder();
    const early = earlySnapshot(load);
    early.ask();
    early.ask();
    expect(reads()).toBe(1);
    await expect(early.read()).resolves.toEqual({ revision: 1 });
    early.ask();
    await expect(early.read()).resolves.toEqual({ revision: 2 });
    expect(reads()).toBe(2);
  });

  it('without an ask the read reads itself, and a failed early answer rejects its taker', async () => {
    const plain = recorder();
    await expect(earlySnapshot(plain.load).read()).resolves.toEqual({ revision: 1 });
    const failing = recorder(true);
    const early = earlySnapshot(failing.load);
    early.ask();
    await new Promise((next) => setTimeout(next, 0));
    await expect(early.read()).rejects.toBe('broken');
    expect(failing.reads()).toBe(1);
  });

  it('asked held, the early read waits to be parsed until the snapshot is taken', async () => {
    const order: string[] = [];
    const early = earlySnapshot(async (until) => {
      order.push('asked');
      await until;
      order.push('parsed');
      return { revision: 1 } as Snapshot;
    });
    early.ask(true);
    await new Promise((next) => setTimeout(next, 0));
    expect(order).toEqual(['asked']);
    await expect(early.read()).resolves.toEqual({ revision: 1 });
    expect(order).toEqual(['asked', 'parsed']);
  });
});
