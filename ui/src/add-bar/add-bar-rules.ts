// The add bar's choices: which list a typed line goes to, and the fields the new task gets from
// the parse, the view it was typed in and the bar's day.
import { addHours, startOfDay } from 'date-fns';
import type { NewTask, Task, TaskList } from '@/bridge/records';
import { dueLabel } from '@/lib/date-labels';
import { dayText, parseDue } from '@/lib/due-dates';
import type { QuickAddFields } from '@/logic/quick-add';
import { matchList } from '@/logic/match-list';
import { matchesSearch, parseSearch, searchContext } from '@/logic/search';
import { type SavedSearch, type ViewId, taskInView, viewPart, viewQuery } from '@/logic/views';

export interface TargetInput {
  /** The list name typed after "@", if any. */
  typedList: string | null;
  view: ViewId;
  lists: readonly TaskList[];
  savedSearches: readonly SavedSearch[];
  /** The list chosen in this bar's picker since the screen opened. */
  picked: string | null;
  /** The store's default list (`defaultListId`). */
  fallback: string | null;
}

export interface Target {
  list: TaskList | null;
  /** The typed list name when no writable list matches it. */
  unmatched: string | null;
}

function savedSearchOf(view: ViewId, savedSearches: readonly SavedSearch[]): SavedSearch | undefined {
  const id = viewPart(view, 'search:');
  return id === null ? undefined : savedSearches.find((s) => s.id === id);
}

/** The first that applies: the typed list, the list view's list, the saved search's list, the picker's, the default. */
export function addBarTarget(input: TargetInput): Target {
  const writable = input.lists.filter((l) => !l.readOnly);
  const byId = (id: string | null) => (id === null ? null : (writable.find((l) => l.id === id) ?? null));
  const typed = matchList(input.typedList, writable);
  const unmatched = input.typedList && !typed ? input.typedList : null;
  const saved = savedSearchOf(input.view, input.savedSearches);
  const list =
    typed ??
    byId(viewPart(input.view, 'list:')) ??
    (saved ? matchList(parseSearch(saved.query).defaults.list, writable) : null) ??
    byId(input.picked) ??
    byId(input.fallback);
  return { list, unmatched };
}

export interface DefaultsInput {
  view: ViewId;
  savedSearches: readonly SavedSearch[];
  /** The bar's day ("yyyy-MM-dd"), given by the plan view. */
  dueOn: string | null;
  now: Date;
}

function addTags(into: string[], tags: readonly string[]): void {
  for (const tag of tags) if (!into.some((t) => t.toLowerCase() === tag.toLowerCase())) into.push(tag);
}

/** The new task: the parse, completed by the bar's day and what the view implies. */
export function addBarTask(fields: QuickAddFields, input: DefaultsInput): NewTask {
  const today = dayText(startOfDay(input.now));
  const tomorrow = dayText(addHours(input.now, 24));
  let due = fields.due ?? input.dueOn ?? (input.view === 'today' ? today : input.view === 'upcoming' ? tomorrow : null);
  let priority = fields.priority ?? (input.view === 'important' ? 1 : null);
  const categories = [...fields.categories];
  const tag = viewPart(input.view, 'tag:');
  if (tag !== null) addTags(categories, [tag]);
  const saved = savedSearchOf(input.view, input.savedSearches);
  if (saved) {
    const defaults = parseSearch(saved.query).defaults;
    addTags(categories, defaults.tags);
    priority ??= defaults.priority;
    if (due === null && defaults.due !== null) due = defaults.due === 'today' ? today : tomorrow;
  }
  return { summary: fields.summary, due, start: fields.start, priority: priority ?? 0, categories, rrule: fields.rrule };
}

/** Whether the parse found anything besides the summary (then the chips show it). */
export function parseFoundMore(fields: QuickAddFields): boolean {
  return fields.due !== null || fields.start !== null || fields.priority !== null || fields.categories.length > 0 || fields.rrule !== null || fields.list !== null;
}

export interface ShownInput {
  view: ViewId;
  lists: readonly TaskList[];
  savedSearches: readonly SavedSearch[];
  /** The search field's text. */
  search: string;
  now: Date;
}

/** Whether the view the task was added from shows it, with the search typed over it. */
export function shownInView(task: Task, input: ShownInput): boolean {
  const ctx = searchContext(input.lists, input.now);
  if (!taskInView(input.view, task, input.now, viewQuery(input.view, input.savedSearches), ctx)) return false;
  return input.search.trim() === '' || matchesSearch(task, parseSearch(input.search), ctx);
}

/** Where a task went that its view does not show: "Added to Tasks", then " · " and its due day. */
export function addedElsewhereText(list: TaskList, task: Task, now: Date): string {
  const due = parseDue(task.due);
  return `Added to ${list.name}${due ? ` · ${dueLabel(due, now)}` : ''}`;
}
