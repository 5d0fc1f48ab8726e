// The task list header's words: the view's title and the subtitle with the date, query and count.
import { format } from 'date-fns';
import type { TaskList } from '@/bridge/records';
import { builtInViews, type SavedSearch, type ViewId, viewPart } from '@/logic/views';

export type TitleKind = 'list' | 'tag' | 'search' | 'view';

export interface ViewTitle {
  kind: TitleKind;
  text: string;
  /** The list's colour (list views only; null when it has none). */
  color: string | null;
}

/** The list's name, "#" + tag, the saved search's name, the built-in view's label, else "Tasks". */
export function viewTitle(view: ViewId, lists: readonly TaskList[], savedSearches: readonly SavedSearch[]): ViewTitle {
  const listId = viewPart(view, 'list:');
  const list = listId !== null ? lists.find((l) => l.id === listId) : undefined;
  if (list) return { kind: 'list', text: list.name, color: list.color };
  const tag = viewPart(view, 'tag:');
  if (tag !== null) return { kind: 'tag', text: `#${tag}`, color: null };
  const searchId = viewPart(view, 'search:');
  const saved = searchId !== null ? savedSearches.find((s) => s.id === searchId) : undefined;
  if (saved) return { kind: 'search', text: saved.name, color: null };
  const builtIn = builtInViews.find((v) => v.id === view);
  return { kind: 'view', text: builtIn?.label ?? 'Tasks', color: null };
}

export interface SubtitleInput {
  view: ViewId;
  savedSearches: readonly SavedSearch[];
  /** None while not all tasks are in: the subtitle then has no count. */
  count: number | null;
  readOnly: boolean;
  now: Date;
}

/** "Thursday, 24 December · 3 tasks", "#work !1 · 1 task", "5 tasks · read-only", ... */
export function viewSubtitle({ view, savedSearches, count, readOnly, now }: SubtitleInput): string {
  const parts: string[] = [];
  if (view === 'today') parts.push(format(now, 'EEEE, d MMMM'));
  const searchId = viewPart(view, 'search:');
  const saved = searchId !== null ? savedSearches.find((s) => s.id === searchId) : undefined;
  if (saved) parts.push(saved.query);
  if (count !== null) parts.push(count === 1 ? '1 task' : `${count} tasks`);
  if (readOnly) parts.push('read-only');
  return parts.join(' · ');
}
