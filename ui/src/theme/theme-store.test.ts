import { describe, expect, it } from 'vitest';
import { readTheme, resolveTheme, ThemeStore, viewTransitionsReliable, type ThemeEnv } from './theme-store';

function env(stored: string | null, systemDark = false, options: { reduced?: boolean; transitions?: boolean } = {}) {
  const classes = new Set<string>();
  const store = new Map<string, string>(stored === null ? [] : [['quorvel-theme', stored]]);
  const darkListeners: (() => void)[] = [];
  const storedListeners: (() => void)[] = [];
  const reported: string[] = [];
  const suspended: string[] = [];
  const dark = { matches: systemDark, addEventListener: (_t: 'change', l: () => void) => darkListeners.push(l) };
  let transitions = 0;
  const e: ThemeEnv = {
    storage: { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => void store.set(k, v) },
    root: {
      classList: {
        contains: (c) => classes.has(c),
        toggle: (c, force) => (force ? classes.add(c) : classes.delete(c), !!force),
      },
    },
    matchMedia: (q) => (q.includes('color-scheme') ? dark : { matches: !!options.reduced, addEventListener: () => {} }),
    onStoredElsewhere: (listener) => storedListeners.push(listener),
    suspendTransitions: () => {
      suspended.push(classes.has('dark') ? 'dark' : 'light');
      return () => suspended.push(classes.has('dark') ? 'dark' : 'light');
    },
    report: (resolved) => reported.push(resolved),
  };
  if (options.transitions) {
    e.startViewTransition = (update) => {
      transitions += 1;
      update();
    };
  }
  return {
    env: e,
    classes,
    store,
    setSystemDark(value: boolean) {
      dark.matches = value;
      darkListeners.forEach((l) => l());
    },
    transitions: () => transitions,
    reported,
    suspended,
    /** Another page of the program stores the theme. */
    storeElsewhere(value: string) {
      store.set('quorvel-theme', value);
      storedListeners.forEach((l) => l());
    },
  };
}

describe('readTheme and resolveTheme', () => {
  it.each([
    ['dark', false, 'dark', 'dark'],
    ['light', true, 'light', 'light'],
    ['system', true, 'system', 'dark'],
    ['system', false, 'system', 'light'],
    [null, true, 'system', 'dark'],
    ['purple', false, 'system', 'light'],
    ['"dark"', false, 'system', 'light'],
  ])('stored %j with a dark system %s reads %s and resolves %s', (stored, systemDark, theme, resolved) => {
    const e = env(stored, systemDark);
    expect(readTheme(e.env.storage)).toBe(theme);
    const store = new ThemeStore(e.env);
    expect([store.theme, store.resolved]).toEqual([theme, resolved]);
    expect(resolveTheme(store.theme, systemDark)).toBe(resolved);
  });

  it('a storage that throws reads as system', () => {
    const throwing = { getItem: () => { throw new Error('denied'); }, setItem: () => {} };
    expect(readTheme(throwing)).toBe('system');
  });
});

describe('ThemeStore', () => {
  it('stores the raw text and sets the class on the root', () => {
    const e = env(null);
    const store = new ThemeStore(e.env);
    let told = 0;
    store.subscribe(() => (told += 1));
    store.setTheme('dark');
    expect(e.store.get('quorvel-theme')).toBe('dark');
    expect(e.classes.has('dark')).toBe(true);
    store.setTheme('light');
    expect(e.classes.has('dark')).toBe(false);
    expect(told).toBe(2);
  });

  it('follows the system only while the theme is system', () => {
    const e = env('system');
    const store = new ThemeStore(e.env);
    store.apply();
    e.setSystemDark(true);
    expect(e.classes.has('dark')).toBe(true);
    store.setTheme('light');
    e.setSystemDark(false);
    e.setSystemDark(true);
    expect(e.classes.has('dark')).toBe(false);
  });

  it.each([
    ['a change with transitions and motion', { transitions: true }, 'dark', 1],
    ['reduced motion', { transitions: true, reduced: true }, 'dark', 0],
    ['no view transitions', {}, 'dark', 0],
    ['no visible change', { transitions: true }, 'light', 0],
  ])('cross-fades only for %s', (_name, options, theme, transitions) => {
    const e = env('light', false, options);
    const store = new ThemeStore(e.env);
    store.apply();
    store.setTheme(theme as 'dark' | 'light');
    expect(e.transitions()).toBe(transitions);
    expect(e.classes.has('dark')).toBe(theme === 'dark');
  });
});

describe('ThemeStore beside the other window and the shell', () => {
  it('follows a theme another page stores, and tells the shell each resolved change once', () => {
    const e = env('light', true);
    const store = new ThemeStore(e.env);
    store.apply();
    let told = 0;
    store.subscribe(() => (told += 1));
    e.storeElsewhere('dark');
    expect([store.theme, e.classes.has('dark')]).toEqual(['dark', true]);
    expect(told).toBe(1);
    // The same theme stored again changes nothing; "system" resolves by the system's preference.
    e.storeElsewhere('dark');
    e.storeElsewhere('system');
    expect([store.theme, store.resolved]).toEqual(['system', 'dark']);
    expect(told).toBe(2);
    store.setTheme('light');
    store.apply();
    e.setSystemDark(false);
    expect(e.reported).toEqual(['light', 'dark', 'light']);
    // Transitions stop around each visible switch only: the theme before, then after.
    expect(e.suspended).toEqual(['light', 'dark', 'dark', 'light']);
  });
});

describe('viewTransitionsReliable', () => {
  it.each([
    ['WebKitGTK 2.50 (the program)', 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15', false],
    ['Epiphany', 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15 Epiphany/605.1.15', false],
    ['Safari', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.4 Safari/605.1.15', false],
    ['Chromium', 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 Safari/537.36', true],
    ['headless Chromium', 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/156.0.0.0 Safari/537.36', true],
    ['Firefox', 'Mozilla/5.0 (X11; Linux x86_64; rv:140.0) Gecko/20100101 Firefox/140.0', false],
  ])('%s: %s', (_name, agent, reliable) => {
    expect(viewTransitionsReliable(agent)).toBe(reliable);
  });
});
