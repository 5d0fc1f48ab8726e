// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { FIRST_SCREEN_KEY, type FirstPart, writeFirstScreen } from '@/bridge/first-part';
import {
  DRAWN_SCREEN_ID,
  DRAWN_SCREEN_KEY,
  type DrawingEnvironment,
  drawnScreenFor,
  keepDrawnScreen,
  putUpDrawnScreen,
  takeDownDrawnScreen,
} from './drawn-screen';

function memoryStorage(): Storage {
  const map = new Map<string, string>();
  return {
    get length() {
      return map.size;
    },
    key: (i: number) => [...map.keys()][i] ?? null,
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
    removeItem: (key: string) => void map.delete(key),
  } as Storage;
}

const DRAWN_AT = Date.parse('2026-03-10T09:00:00Z');
const HTML = '<div data-root="app"><div inert="">Buy milk</div></div>';
const TEXT = '{"revision":0,"tasks":[{"id":"a","summary":"Buy milk","due":"2026-03-10T17:00:00Z"}]}';

interface Setting {
  now: number;
  dark: boolean;
  size: [number, number, number];
  build: string;
}

function environment(storage: Storage, setting: Partial<Setting> = {}): DrawingEnvironment {
  const { now, dark, size, build }: Setting = { now: DRAWN_AT, dark: false, size: [1200, 800, 1], build: 'index-1.js', ...setting };
  return { now: () => new Date(now), zone: () => 'UTC', dark: () => dark, size: () => size, build: () => build, storage };
}

const part = (text: string | undefined, view = 'today'): FirstPart => ({ view, snapshot: JSON.parse(TEXT), text });

/** A storage with the first screen remembered and its drawing kept at DRAWN_AT. */
function kept(): Storage {
  const storage = memoryStorage();
  storage.setItem('quorvel-theme', 'light');
  writeFirstScreen({ view: 'today', ids: ['a'] }, storage);
  keepDrawnScreen(part(TEXT), HTML, environment(storage));
  return storage;
}

describe('the first screen as drawn at the start before', () => {
  const later = DRAWN_AT + 60 * 60 * 1000;
  it.each<[string, (storage: Storage) => void, Partial<Setting>, string | undefined, string | null]>([
    ['the same part, later the same day', () => {}, { now: later }, TEXT, HTML],
    ['another text of the tasks', () => {}, { now: later }, TEXT.replace('milk', 'bread'), null],
    ['a part read without its text', () => {}, { now: later }, undefined, null],
    ['other tasks remembered on top', (s) => writeFirstScreen({ view: 'today', ids: ['b'] }, s), {}, TEXT, null],
    ['the next day', () => {}, { now: DRAWN_AT + 24 * 60 * 60 * 1000 }, TEXT, null],
    ['a due time passed since', () => {}, { now: Date.parse('2026-03-10T17:30:00Z') }, TEXT, null],
    ['the other theme', () => {}, { dark: true }, TEXT, null],
    ['another window size', () => {}, { size: [1000, 800, 1] }, TEXT, null],
    ['another build of the page', () => {}, { build: 'index-2.js' }, TEXT, null],
    ['a preference changed', (s) => s.setItem('quorvel-theme', 'system'), {}, TEXT, null],
    ['none kept', (s) => s.removeItem(DRAWN_SCREEN_KEY), {}, TEXT, null],
    ['a record that does not read', (s) => s.setItem(DRAWN_SCREEN_KEY, '{"url":1}'), {}, TEXT, null],
  ])('%s', async (_name, change, setting, text, expected) => {
    const storage = kept();
    change(storage);
    await expect(drawnScreenFor(Promise.resolve(part(text)), environment(storage, setting))).resolves.toBe(expected);
  });

  it('is not kept for a part of another view, nor when too long, and the older one goes', () => {
    for (const [view, html] of [
      ['list:L1', HTML],
      ['today', 'x'.repeat(1_000_001)],
    ] as const) {
      const storage = kept();
      keepDrawnScreen(part(TEXT, view), html, environment(storage));
      expect(storage.getItem(DRAWN_SCREEN_KEY)).toBeNull();
      expect(storage.getItem(FIRST_SCREEN_KEY)).not.toBeNull();
    }
  });

  it('lies over the page until React has drawn, and never goes up after', () => {
    expect(putUpDrawnScreen(HTML)).toBe(true);
    const layer = document.getElementById(DRAWN_SCREEN_ID)!;
    expect(layer.innerHTML).toBe(HTML);
    expect(layer.parentElement).toBe(document.body);
    takeDownDrawnScreen();
    expect(document.getElementById(DRAWN_SCREEN_ID)).toBeNull();
    expect(putUpDrawnScreen(HTML)).toBe(false);
    expect(document.getElementById(DRAWN_SCREEN_ID)).toBeNull();
  });
});
