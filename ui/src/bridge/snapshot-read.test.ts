import { describe, expect, it } from 'vitest';
import type { Snapshot } from './records';
import { readSnapshot, SNAPSHOT_PATH } from './snapshot-read';

const served: Snapshot = { revision: 7, account: null, lists: [], tasks: [], lastSync: null, pending: 0, conflicts: [] };
const fromCommand: Snapshot = { ...served, revision: 8 };

describe('readSnapshot', () => {
  it('reads the served path of the page origin, never cached, and takes its snapshot', async () => {
    const asked: [unknown, unknown][] = [];
    const load = (url: unknown, init: unknown) => {
      asked.push([url, init]);
      return Promise.resolve(new Response(JSON.stringify(served), { headers: { 'content-type': 'application/json' } }));
    };
    let commands = 0;
    await expect(readSnapshot(() => ((commands += 1), Promise.resolve(fromCommand)), load as typeof fetch)).resolves.toEqual(served);
    expect(asked).toEqual([[SNAPSHOT_PATH, { cache: 'no-store' }]]);
    expect(commands).toBe(0);
  });

  it.each([
    ['a refused request', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['a missing path', () => Promise.resolve(new Response('not found', { status: 404 }))],
    ['a refusal of the program', () => Promise.resolve(new Response('The task cache could not be read', { status: 500 }))],
    ['a text that is no JSON', () => Promise.resolve(new Response('{"revision": 7, "tasks": ['))],
    ['JSON that is no snapshot', () => Promise.resolve(new Response('{"revision": "7"}'))],
  ])('falls back to the command after %s', async (_name, load) => {
    await expect(readSnapshot(() => Promise.resolve(fromCommand), load as typeof fetch)).resolves.toEqual(fromCommand);
  });

  it('a failing fallback rejects with its own text', async () => {
    const load = () => Promise.resolve(new Response('', { status: 404 }));
    await expect(readSnapshot(() => Promise.reject('The task cache could not be read'), load as typeof fetch)).rejects.toBe(
      'The task cache could not be read',
    );
  });
});
