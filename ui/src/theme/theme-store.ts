// The colour theme: "system", "light" or "dark", kept as raw text under "quorvel-theme" (not JSON:
// the page's inline start-up script reads the same key), applied as the class `dark` on the root.
import { tellShellTheme } from '@/lib/kept-drafts';

export type Theme = 'system' | 'light' | 'dark';
export type ResolvedTheme = 'light' | 'dark';

export const THEME_KEY = 'quorvel-theme';
export const DARK_QUERY = '(prefers-color-scheme: dark)';
export const REDUCED_MOTION_QUERY = '(prefers-reduced-motion: reduce)';

interface MediaQueryLike {
  readonly matches: boolean;
  addEventListener(type: 'change', listener: () => void): void;
}

/** What the store touches: the page's storage, root element, media queries and view transitions. */
export interface ThemeEnv {
  storage?: Pick<Storage, 'getItem' | 'setItem'>;
  root?: { classList: Pick<DOMTokenList, 'contains' | 'toggle'> };
  matchMedia?: (query: string) => MediaQueryLike;
  startViewTransition?: (update: () => void) => unknown;
  /** Calls the listener when another page of the program stores a theme (the quick-add box beside the main window). */
  onStoredElsewhere?: (listener: () => void) => void;
  /**
   * Stops every CSS transition until the returned function has run: a switch of the theme then
   * changes every colour in one frame, instead of showing, for a transition's length, the parts
   * that fade (rows, buttons) still in the old theme beside the rest already in the new one.
   */
  suspendTransitions?: () => () => void;
  /** Told each resolved theme applied that differs from the last one told (the shell paints its windows in it). */
  report?: (resolved: ResolvedTheme) => void;
}

/** The stored theme; anything but "light" or "dark", and a storage failure, read as "system". */
export function readTheme(storage: ThemeEnv['storage']): Theme {
  try {
    const text = storage?.getItem(THEME_KEY);
    return text === 'light' || text === 'dark' ? text : 'system';
  } catch {
    return 'system';
  }
}

export function resolveTheme(theme: Theme, systemDark: boolean): ResolvedTheme {
  if (theme === 'system') return systemDark ? 'dark' : 'light';
  return theme;
}

export class ThemeStore {
  private current: Theme;
  private readonly listeners = new Set<() => void>();
  private readonly dark: MediaQueryLike | undefined;
  private reported: ResolvedTheme | undefined;

  constructor(private readonly env: ThemeEnv) {
    this.current = readTheme(env.storage);
    this.dark = env.matchMedia?.(DARK_QUERY);
    this.dark?.addEventListener('change', () => {
      if (this.current === 'system') this.apply();
    });
    env.onStoredElsewhere?.(() => {
      const stored = readTheme(env.storage);
      if (stored === this.current) return;
      this.current = stored;
      this.apply();
    });
  }

  get theme(): Theme {
    return this.current;
  }

  get resolved(): ResolvedTheme {
    return resolveTheme(this.current, this.dark?.matches ?? false);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Sets `dark` on the root exactly when the resolved theme is dark, then tells every subscriber. */
  apply(): void {
    const resolved = this.resolved;
    const switching = (this.env.root?.classList.contains('dark') ?? false) !== (resolved === 'dark');
    const resume = switching ? this.env.suspendTransitions?.() : undefined;
    this.env.root?.classList.toggle('dark', resolved === 'dark');
    resume?.();
    if (resolved !== this.reported) {
      this.reported = resolved;
      this.env.report?.(resolved);
    }
    for (const listener of [...this.listeners]) listener();
  }

  /** Stores the raw text (a failure is ignored) and applies it, cross-fading when the engine can and motion is welcome. */
  setTheme(theme: Theme): void {
    try {
      this.env.storage?.setItem(THEME_KEY, theme);
    } catch {
      // Refused storage: the choice lasts until the page closes.
    }
    this.current = theme;
    const shown: ResolvedTheme = this.env.root?.classList.contains('dark') ? 'dark' : 'light';
    const reduced = this.env.matchMedia?.(REDUCED_MOTION_QUERY).matches ?? false;
    if (shown !== this.resolved && this.env.startViewTransition && !reduced) {
      this.env.startViewTransition(() => this.apply());
    } else {
      this.apply();
    }
  }
}

/**
 * Whether the engine's view transitions can be trusted with the theme. Only Blink (its user agent
 * names Chrome) draws them soundly: WebKitGTK 2.50 offers `startViewTransition` too, but there the
 * transition leaves the window grey for good, and with compositing off the web process crashes
 * inside it. Elsewhere the theme is applied at once.
 */
export function viewTransitionsReliable(userAgent: string): boolean {
  return /(?:Chrome|Chromium)\/\d/.test(userAgent);
}

let pageStore: ThemeStore | undefined;

/** The page's one theme store. */
export function themeStore(): ThemeStore {
  if (!pageStore) {
    const env: ThemeEnv = {};
    try {
      env.storage = window.localStorage;
    } catch {
      // The engine refuses storage: the theme reads as "system".
    }
    env.root = document.documentElement;
    env.matchMedia = (query) => window.matchMedia(query);
    // Both windows' pages share the storage: a theme chosen in one reaches the other at once.
    env.onStoredElsewhere = (listener) =>
      window.addEventListener('storage', (event) => {
        if (event.key === THEME_KEY || event.key === null) listener();
      });
    env.report = tellShellTheme;
    env.suspendTransitions = () => {
      const still = document.createElement('style');
      still.textContent = '*,*::before,*::after{transition:none!important}';
      document.head.appendChild(still);
      return () => {
        // The new colours are computed while transitions are off; they come back after that frame.
        void window.getComputedStyle(document.documentElement).color;
        requestAnimationFrame(() => still.remove());
      };
    };
    if (typeof document.startViewTransition === 'function' && viewTransitionsReliable(navigator.userAgent)) {
      env.startViewTransition = (update) => document.startViewTransition(update);
    }
    pageStore = new ThemeStore(env);
  }
  return pageStore;
}
