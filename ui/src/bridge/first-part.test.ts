import { describe, expect, it } from 'vitest';
import type { Snapshot } from './records';
import { FIRST_SCREEN_KEY, MAX_FIRST_IDS, earlyFirstPart, firstPartUrl, readFirstPart, readFirstScreen, writeFirstScreen } from './first-part';

/** A local storage in memory, with the calls it needs. */
function memoryStorage(entries: Record<string, string> = {}): Storage {
  const map = new Map(Object.entries(entries));
  return { getItem: (key: string) => map.get(key) ?? null, setItem: (key: string, value: string) => void map.set(key, value) } as Storage;
}

describe('the remembered first screen', () => {
  it('reads back as written, bounded, and written again only when it changes', () => {
    const storage = memoryStorage();
    const ids = Array.from({ length: MAX_FIRST_IDS + 5 }, (_, n) => `/l/${n}.ics`);
    writeFirstScreen({ view: 'list:/l/', ids: [...ids, 'x'.repeat(2000)] }, storage);
    expect(readFirstScreen(storage)).toEqual({ view: 'list:/l/', ids: ids.slice(0, MAX_FIRST_IDS) });
    let writes = 0;
    const counted = { ...storage, getItem: storage.getItem, setItem: (k: string, v: string) => ((writes += 1), storage.setItem(k, v)) };
    writeFirstScreen({ view: 'list:/l/', ids }, counted);
    expect(writes).toBe(0);
  });

  it.each([
    ['nothing stored', null],
    ['no JSON', '{'],
    ['no view', JSON.stringify({ ids: ['a'] })],
    ['no ids', JSON.stringify({ view: 'today', ids: [] })],
    ['an id of the wrong kind', JSON.stringify({ view: 'today', ids: ['a', 3] })],
    ['an empty id', JSON.stringify({ view: 'today', ids: [''] })],
    ['too many ids', JSON.stringify({ view: 'today', ids: Array.from({ length: MAX_FIRST_IDS + 1 }, (_, n) => `${n}`) })],
  ])('is none when it does not read: %s', (_name, text) => {
    expect(readFirstScreen(memoryStorage(text === null ? {} : { [FIRST_SCREEN_KEY]: text }))).toBeNull();
  });
});

describe('the first part', () => {
  const part: Snapshot = { revision: 3, account: null, lists: [], tasks: [], lastSync: null, pending: 0, conflicts: [] };
  const answer = (body: string, ok = true) => () => Promise.resolve(new Response(body, { status: ok ? 200 : 404 }));

  it('asks for each id escaped and takes only a snapshot', async () => {
    expect(firstPartUrl(['/a b/1.ics', 'x,y'])).toBe('/data/first.json?ids=%2Fa%20b%2F1.ics,x%2Cy');
    const screen = { view: 'today', ids: ['a'] };
    const text = JSON.stringify(part);
    await expect(readFirstPart(screen, answer(text))).resolves.toEqual({ view: 'today', snapshot: part, text });
    await expect(readFirstPart(screen, answer('{"tasks":[]}'))).resolves.toBeNull();
    await expect(readFirstPart(screen, answer(JSON.stringify(part), false))).resolves.toBeNull();
    await expect(readFirstPart(screen, () => Promise.reject(new TypeError('refused')))).resolves.toBeNull();
  });

  it('is read early once, and none without a remembered screen', async () => {
    let loads = 0;
    const early = earlyFirstPart(
      () => ({ view: 'today', ids: ['a'] }),
      (screen) => ((loads += 1), Promise.resolve({ view: screen.view, snapshot: part, text: '' })),
    );
    expect(early.ask()).toBe(true);
    expect(early.ask()).toBe(true);
    await expect(early.peek()).resolves.toEqual({ view: 'today', snapshot: part, text: '' });
    await expect(early.read()).resolves.toEqual({ view: 'today', snapshot: part, text: '' });
    await expect(early.peek()).resolves.toBeNull();
    await expect(early.read()).resolves.toBeNull();
    expect(loads).toBe(1);
    const none = earlyFirstPart(() => null, () => Promise.reject(new Error('not asked')));
    expect(none.ask()).toBe(false);
    await expect(none.read()).resolves.toBeNull();
  });
});
