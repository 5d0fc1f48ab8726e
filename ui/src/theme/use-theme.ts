// React access to the page's theme store; a component using it applies the theme once on mount.
import { useEffect, useSyncExternalStore } from 'react';
import { themeStore, type ResolvedTheme, type Theme } from './theme-store';

export function useTheme(): { theme: Theme; resolved: ResolvedTheme; setTheme: (theme: Theme) => void } {
  const store = themeStore();
  const theme = useSyncExternalStore((l) => store.subscribe(l), () => store.theme);
  const resolved = useSyncExternalStore((l) => store.subscribe(l), () => store.resolved);
  useEffect(() => store.apply(), [store]);
  return { theme, resolved, setTheme: (next) => store.setTheme(next) };
}
