// The command palette's "Go to" and "Commands" entries, each with the label its test reads.
import type { ReactNode } from 'react';
import { Eye, Hash, ListPlus, LogOut, Moon, Plus, RefreshCw, Search, Settings } from 'lucide-react';
import { shownKeys } from '@/actions/action';
import { windowAction, type WindowActionId } from '@/actions/page-actions';
import type { TaskList } from '@/bridge/records';
import { builtInViews, type SavedSearch } from '@/logic/views';
import { ListDot } from '@/sidebar/ListDot';
import { viewIcons } from '@/sidebar/view-icons';

export interface PaletteEntry {
  key: string;
  /** The text shown, which the input is tested against. */
  label: string;
  icon: ReactNode;
  /** A toggle's state: shown with a check mark when on. */
  checked?: boolean;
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

/** The window's actions the palette offers, in its order, with the palette's own parts. */
const COMMANDS: readonly { id: WindowActionId; icon: ReactNode; showKeys?: true }[] = [
  { id: 'new-task', icon: <Plus />, showKeys: true },
  { id: 'new-list', icon: <ListPlus /> },
  { id: 'sync', icon: <RefreshCw />, showKeys: true },
  { id: 'show-completed', icon: <Eye />, showKeys: true },
  { id: 'theme', icon: <Moon /> },
  { id: 'settings', icon: <Settings /> },
  { id: 'quit', icon: <LogOut /> },
];

/** The palette's commands that are enabled now. */
export function commandEntries(): PaletteEntry[] {
  return COMMANDS.flatMap(({ id, icon, showKeys }) => {
    const action = windowAction(id);
    if (!action.enabled()) return [];
    const entry: PaletteEntry = { key: id, label: action.label, icon, run: () => action.run() };
    if (showKeys) entry.shortcut = shownKeys(action);
    if (action.checked) entry.checked = action.checked();
    return [entry];
  });
}
