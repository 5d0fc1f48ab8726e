// The command palette's "Go to" and "Commands" entries, each with the label its test reads.
import type { ReactNode } from 'react';
import { Hash, ListPlus, LogOut, Moon, Plus, RefreshCw, Search, Settings, Sun, Eye } from 'lucide-react';
import type { TaskList } from '@/bridge/records';
import { builtInViews, type SavedSearch } from '@/logic/views';
import { ListDot } from '@/sidebar/ListDot';
import { viewIcons } from '@/sidebar/view-icons';

export interface PaletteEntry {
  key: string;
  /** The text the input is tested against. */
  label: string;
  /** The text shown, when it differs from the label. */
  shown?: string;
  icon: ReactNode;
  shortcut?: string;
  run(): void;
}

export interface GoToInput {
  lists: readonly TaskList[];
  savedSearches: readonly SavedSearch[];
  tags: readonly string[];
  setView(view: string): void;
}

export function goToEntries({ lists, savedSearches, tags, setView }: GoToInput): PaletteEntry[] {
  const views = [...builtInViews, { id: 'overview', label: 'Overview' }];
  return [
    ...views.map((v) => ({ key: `view:${v.id}`, label: v.label, icon: viewIcons[v.id], run: () => setView(v.id) })),
    ...lists.map((l) => ({ key: `list:${l.id}`, label: l.name, icon: <ListDot color={l.color} />, run: () => setView(`list:${l.id}`) })),
    ...savedSearches.map((s) => ({ key: `search:${s.id}`, label: s.name, icon: <Search />, run: () => setView(`search:${s.id}`) })),
    ...tags.map((t) => ({ key: `tag:${t}`, label: `#${t}`, icon: <Hash />, run: () => setView(`tag:${t}`) })),
  ];
}

export interface CommandInput {
  showCompleted: boolean;
  dark: boolean;
  desktop: boolean;
  newTask(): void;
  newList(): void;
  sync(): void;
  toggleCompleted(): void;
  switchTheme(): void;
  settings(): void;
  quit(): void;
}

export function commandEntries(c: CommandInput): PaletteEntry[] {
  const entries: PaletteEntry[] = [
    { key: 'new-task', label: 'New task', icon: <Plus />, shortcut: 'N', run: c.newTask },
    { key: 'new-list', label: 'New list', icon: <ListPlus />, run: c.newList },
    { key: 'sync', label: 'Sync now', icon: <RefreshCw />, shortcut: 'F5', run: c.sync },
    { key: 'completed', label: c.showCompleted ? 'Hide completed tasks' : 'Show completed tasks', icon: <Eye />, shortcut: 'Ctrl H', run: c.toggleCompleted },
    {
      key: 'theme',
      label: c.dark ? 'Light theme' : 'Dark theme',
      shown: c.dark ? 'Switch to light theme' : 'Switch to dark theme',
      icon: c.dark ? <Sun /> : <Moon />,
      run: c.switchTheme,
    },
    { key: 'settings', label: 'Settings', icon: <Settings />, run: c.settings },
  ];
  if (c.desktop) entries.push({ key: 'quit', label: 'Quit Quorvel', icon: <LogOut />, run: c.quit });
  return entries;
}
