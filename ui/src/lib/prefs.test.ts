import { describe, expect, it } from 'vitest';
import { readPref, writePref } from './prefs';

class MemoryStorage implements Storage {
  map = new Map<string, string>();
  get length() {
    return this.map.size;
  }
  clear() {
    this.map.clear();
  }
  getItem(key: string) {
    return this.map.get(key) ?? null;
  }
  key(index: number) {
    return [...this.map.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.map.delete(key);
  }
  setItem(key: string, value: string) {
    this.map.set(key, value);
  }
}

class ThrowingStorage extends MemoryStorage {
  override getItem(): string | null {
    throw new DOMException('denied', 'SecurityError');
  }
  override setItem(): void {
    throw new DOMException('full', 'QuotaExceededError');
  }
}

describe('readPref', () => {
  it.each([
    ['nothing stored', undefined, 'today'],
    ['text that is not JSON', 'not json', 'today'],
    ['a JSON text', '"upcoming"', 'upcoming'],
    ['JSON null', 'null', null],
  ])('%s', (_name, stored, expected) => {
    const storage = new MemoryStorage();
    if (stored !== undefined) storage.setItem('quorvel-view', stored);
    expect(readPref('view', 'today', storage)).toBe(expected);
  });

  it('answers the default when storage throws or is missing', () => {
    expect(readPref('sync-interval', 5, new ThrowingStorage())).toBe(5);
    expect(readPref('sync-interval', 5, undefined)).toBe(5);
  });
});

describe('writePref', () => {
  it('stores JSON under the prefixed key', () => {
    const storage = new MemoryStorage();
    writePref('collapsed', { U1: true }, storage);
    writePref('default-list', null, storage);
    expect(storage.map).toEqual(
      new Map([
        ['quorvel-collapsed', '{"U1":true}'],
        ['quorvel-default-list', 'null'],
      ]),
    );
    expect(readPref('collapsed', {}, storage)).toEqual({ U1: true });
  });

  it('ignores a storage that refuses the write', () => {
    expect(() => writePref('sidebar', false, new ThrowingStorage())).not.toThrow();
  });
});
