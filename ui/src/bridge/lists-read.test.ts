import { describe, expect, it } from 'vitest';
import { LISTS_PATH, readListsSnapshot } from './lists-read';
import type { Snapshot } from './records';

const list = { id: '/cal/work/', name: 'Work', color: null, order: null, readOnly: false };
const served: Snapshot = { revision: 7, account: null, lists: [list], tasks: [], lastSync: null, pending: 0, conflicts: [] };
const fromCommand: Snapshot = { ...served, revision: 8 };

describe('readListsSnapshot', () => {
  it('reads the served path of the page origin, never cached, and takes its snapshot', async () => {
    const asked: [unknown, unknown][] = [];
    const load = (url: unknown, init: unknown) => {
      asked.push([url, init]);
      return Promise.resolve(new Response(JSON.stringify(served), { headers: { 'content-type': 'application/json' } }));
    };
    let commands = 0;
    await expect(readListsSnapshot(() => ((commands += 1), Promise.resolve(fromCommand)), load as typeof fetch)).resolves.toEqual(
      served,
    );
    expect(asked).toEqual([[LISTS_PATH, { cache: 'no-store' }]]);
    expect(commands).toBe(0);
  });

  it.each([
    ['a refused request', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['a missing path', () => Promise.resolve(new Response('not found', { status: 404 }))],
    ['a text that is no JSON', () => Promise.resolve(new Response('{"revision": 7, "lists": ['))],
    ['JSON that is no snapshot', () => Promise.resolve(new Response('{"revision": 7, "lists": []}'))],
  ])('falls back to the command after %s', async (_name, load) => {
    await expect(readListsSnapshot(() => Promise.resolve(fromCommand), load as typeof fetch)).resolves.toEqual(fromCommand);
  });

  it("rejects with a refusal's text and asks no command", async () => {
    const load = () => Promise.resolve(new Response('The task cache could not be read', { status: 500 }));
    let commands = 0;
    await expect(readListsSnapshot(() => ((commands += 1), Promise.resolve(fromCommand)), load as typeof fetch)).rejects.toThrow(
      'The task cache could not be read',
    );
    expect(commands).toBe(0);
  });
});
