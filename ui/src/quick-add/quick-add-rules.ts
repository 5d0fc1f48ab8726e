// The quick-add window's choices: which lists it offers, which one stays selected, where a typed
// line goes, and the new task it sends.
import type { NewTask, Snapshot, TaskList } from '@/bridge/records';
import { matchList } from '@/logic/match-list';
import type { QuickAddFields } from '@/logic/quick-add';

/** Where a list without an order sorts. */
const NO_ORDER = 1_000_000_000;

/** The lists a task can be added to: not read-only, by order (none last), then by name in locale order. */
export function writableLists(snapshot: Snapshot | null): TaskList[] {
  if (!snapshot) return [];
  return snapshot.lists
    .filter((l) => !l.readOnly)
    .sort((a, b) => (a.order ?? NO_ORDER) - (b.order ?? NO_ORDER) || a.name.localeCompare(b.name));
}

/** The selection after a load: kept while listed, else the stored default, else the first, else none. */
export function chooseSelection(lists: readonly TaskList[], selected: string | null, stored: unknown): string | null {
  const listed = (id: unknown) => typeof id === 'string' && lists.some((l) => l.id === id);
  if (listed(selected)) return selected;
  if (listed(stored)) return stored as string;
  return lists[0]?.id ?? null;
}

export interface QuickAddTarget {
  /** The list a typed "@" name designates. */
  matched: TaskList | null;
  /** Where the task goes: the matched list, else the selected one. */
  list: TaskList | null;
}

export function quickAddTarget(typed: string | null, lists: readonly TaskList[], selected: string | null): QuickAddTarget {
  const matched = matchList(typed, lists);
  return { matched, list: matched ?? lists.find((l) => l.id === selected) ?? null };
}

/** The new task: exactly the six fields of the parse, nulls included, nothing else. */
export function quickAddTask(fields: QuickAddFields): NewTask {
  return {
    summary: fields.summary,
    due: fields.due,
    start: fields.start,
    priority: fields.priority,
    categories: fields.categories,
    rrule: fields.rrule,
  };
}
