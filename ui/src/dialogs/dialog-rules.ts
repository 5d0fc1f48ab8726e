// Small rules of the list, saved-search and tag dialogs.
import type { Task, TaskList } from '@/bridge/records';
import { matchesSearch, parseSearch, searchContext } from '@/logic/search';

/** The colours offered for a list, in order. */
export const listColors = [
  '#3B82F6', '#6366F1', '#8B5CF6', '#EC4899', '#EF4444', '#F97316',
  '#F59E0B', '#84CC16', '#10B981', '#14B8A6', '#06B6D4', '#64748B',
] as const;

/** What each offered colour is called: the name a swatch is read by. */
export const colorNames: Readonly<Record<(typeof listColors)[number], string>> = {
  '#3B82F6': 'Blue',
  '#6366F1': 'Indigo',
  '#8B5CF6': 'Violet',
  '#EC4899': 'Pink',
  '#EF4444': 'Red',
  '#F97316': 'Orange',
  '#F59E0B': 'Amber',
  '#84CC16': 'Lime',
  '#10B981': 'Emerald',
  '#14B8A6': 'Teal',
  '#06B6D4': 'Cyan',
  '#64748B': 'Slate',
};

/** Whether a stored colour is the offered one (the server may add an alpha part, compared upper-cased). */
export function sameColor(stored: string | null, offered: string): boolean {
  if (stored === null) return false;
  const upper = stored.toUpperCase();
  return upper === offered || upper === `${offered}FF`;
}

/** The colour the edit form starts with: the list's offered colour, else the first. */
export function initialColor(list: TaskList | null, random: () => number): string {
  if (list === null) return listColors[Math.floor(random() * listColors.length) % listColors.length]!;
  return listColors.find((c) => sameColor(list.color, c)) ?? list.color?.toUpperCase() ?? listColors[0];
}

/** "1 task matches right now." / "N tasks match right now.": open matches, or all when the query asks for done tasks. */
export function matchCountText(tasks: readonly Task[], lists: readonly TaskList[], query: string, now: Date): string {
  const parsed = parseSearch(query);
  const ctx = searchContext(lists, now);
  const n = tasks.filter((t) => (parsed.wantsDone || !t.completed) && matchesSearch(t, parsed, ctx)).length;
  return `${n === 1 ? '1 task matches' : `${n} tasks match`} right now.`;
}

/** The tag as the rename field is used: trimmed, one leading "#" removed, white space runs as "-". */
export function typedTagName(text: string): string {
  const trimmed = text.trim();
  return (trimmed.startsWith('#') ? trimmed.slice(1) : trimmed).replace(/\s+/g, '-');
}

/** "Changes the tag on 1 task, everywhere they sync." counting every task with the tag, read-only ones too. */
export function tagDialogDescription(tasks: readonly Task[], tag: string): string {
  const lower = tag.toLowerCase();
  const n = tasks.filter((t) => t.categories.some((c) => c.toLowerCase() === lower)).length;
  return `Changes the tag on ${n === 1 ? '1 task' : `${n} tasks`}, everywhere they sync.`;
}
