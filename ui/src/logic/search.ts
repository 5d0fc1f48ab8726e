// The search language: "#home !1 list:Work due:today is:open -#work words", its terms, what each
// matches and the defaults a query implies for a task added in a filtered view.
//
// Typed text is never made into a pattern: every term is compared with `includes` or equality.
import { addDays, format, startOfDay } from 'date-fns';
import type { Task } from '@/bridge/records';
import { isDueToday, isOverdue, parseDue } from '@/lib/due-dates';
import { type PriorityLevel, priorityLevel } from '@/lib/priority';
import { startsLater } from './task-timing';

export interface SearchContext {
  /** List id to list name. */
  listNames: ReadonlyMap<string, string>;
  now: Date;
}

export interface SearchClause {
  neg: boolean;
  test: (task: Task, ctx: SearchContext) => boolean;
}

export interface SearchDefaults {
  tags: string[];
  priority: 1 | 5 | 9 | null;
  due: 'today' | 'tomorrow' | null;
  list: string | null;
}

export interface SearchQuery {
  clauses: SearchClause[];
  wantsDone: boolean;
  wantsLater: boolean;
  defaults: SearchDefaults;
  empty: boolean;
}

/** The examples shown under "Search words, or filter:" (pattern, meaning). */
export const searchExamples: readonly (readonly [string, string])[] = [
  ['#home', 'tagged home'],
  ['!1  !2  !3', 'high, medium, low priority'],
  ['list:Work', 'in a list'],
  ['due:today', 'today, tomorrow, overdue, week, none'],
  ['is:progress', 'open, done, progress, cancelled, repeating, reminder'],
  ['-#work', 'minus excludes'],
];

const TOKEN = /(-)?(?:([a-z]+):)?(?:"([^"]*)"|(\S+))/gi;
const SHORTHAND = /^!(!!?|[0-3]|high|med|medium|low|none)?$/i;
const DEFAULT_PRIORITY: Readonly<Record<PriorityLevel, 1 | 5 | 9 | null>> = { high: 1, medium: 5, low: 9, none: null };

/** A priority word: "1", "high" or "!" high; "2", "med", "medium"; "3", "low"; "0", "none"; else null. */
export function priorityWord(text: string): PriorityLevel | null {
  switch (text.toLowerCase()) {
    case '1': case 'high': case '!': return 'high';
    case '2': case 'med': case 'medium': return 'medium';
    case '3': case 'low': return 'low';
    case '0': case 'none': return 'none';
    default: return null;
  }
}

type Test = SearchClause['test'];

function dayOf(text: string | null): string | null {
  const due = parseDue(text);
  return due === null ? null : format(due.date, 'yyyy-MM-dd');
}

function dueTest(value: string): Test | null {
  const v = value.toLowerCase();
  switch (v) {
    case 'today':
      return (t, c) => isDueToday(parseDue(t.due), c.now);
    case 'tomorrow':
      return (t, c) => dayOf(t.due) === format(addDays(c.now, 1), 'yyyy-MM-dd');
    case 'overdue':
      return (t, c) => !t.completed && isOverdue(parseDue(t.due), c.now);
    case 'week':
      return (t, c) => {
        const due = parseDue(t.due);
        if (due === null) return false;
        const day = startOfDay(due.date).getTime();
        const today = startOfDay(c.now);
        return day >= today.getTime() && day <= addDays(today, 6).getTime();
      };
    case 'none':
      return (t) => parseDue(t.due) === null;
    case 'any':
      return (t) => parseDue(t.due) !== null;
  }
  return /^\d{4}-\d{2}-\d{2}$/.test(v) ? (t) => dayOf(t.due) === v : null;
}

function stateTest(value: string): Test | null {
  switch (value.toLowerCase()) {
    case 'open': case 'todo': return (t) => !t.completed;
    case 'done': case 'completed': return (t) => t.status === 'completed';
    case 'progress': case 'inprogress': case 'in-progress': case 'started': return (t) => t.status === 'in-process';
    case 'cancelled': case 'canceled': return (t) => t.status === 'cancelled';
    case 'repeating': case 'recurring': return (t) => !!t.rrule;
    case 'reminder': case 'reminders': return (t) => t.reminders.length > 0;
    case 'subtask': return (t) => !!t.parentUid;
    case 'important': return (t) => priorityLevel(t.priority) === 'high';
    case 'later': return (t, c) => startsLater(t, c.now);
    default: return null;
  }
}

function levelTest(level: PriorityLevel): Test {
  return (t) => priorityLevel(t.priority) === level;
}

// Each task's text, lower-cased once: a search goes through every task at each keystroke, and a
// task object is never changed (an edit makes a new one).
const haystacks = new WeakMap<Task, string>();

/** The lower-cased text free words are sought in: summary, description and "#tag" words. */
export function searchText(task: Task): string {
  let text = haystacks.get(task);
  if (text === undefined) {
    text = `${task.summary}\n${task.description}\n${task.categories.map((c) => `#${c}`).join(' ')}`.toLowerCase();
    haystacks.set(task, text);
  }
  return text;
}

/** Reads a query; it never fails, a term that fits no key is sought as free text. */
export function parseSearch(text: string): SearchQuery {
  const query: SearchQuery = {
    clauses: [],
    wantsDone: false,
    wantsLater: false,
    defaults: { tags: [], priority: null, due: null, list: null },
    empty: true,
  };
  for (const m of text.matchAll(TOKEN)) {
    const neg = m[1] === '-';
    const key = m[2]?.toLowerCase() ?? null;
    const value = (m[3] ?? m[4] ?? '').trim();
    if (value === '') continue;
    const add = (test: Test) => query.clauses.push({ neg, test });

    if (key === 'tag' || (key === null && value.startsWith('#') && value.length > 1)) {
      const tag = key === 'tag' ? value : value.slice(1);
      const lower = tag.toLowerCase();
      add((t) => t.categories.some((c) => c.toLowerCase() === lower));
      if (!neg) query.defaults.tags.push(tag);
      continue;
    }
    if (key === null) {
      const short = SHORTHAND.exec(value);
      if (short) {
        const mark = short[1];
        const level: PriorityLevel =
          mark === undefined ? 'low' : mark === '!!' ? 'high' : mark === '!' ? 'medium' : priorityWord(mark)!;
        add(levelTest(level));
        if (!neg && level !== 'none') query.defaults.priority = DEFAULT_PRIORITY[level];
        continue;
      }
    }
    if (key === 'priority' || key === 'p') {
      const level = priorityWord(value);
      if (level !== null) {
        add(levelTest(level));
        continue;
      }
    }
    if (key === 'list' || key === 'in') {
      const lower = value.toLowerCase();
      add((t, c) => (c.listNames.get(t.listId) ?? '').toLowerCase().includes(lower));
      if (!neg) query.defaults.list = value;
      continue;
    }
    if (key === 'due') {
      const test = dueTest(value);
      if (test !== null) {
        add(test);
        if (!neg && (value === 'today' || value === 'tomorrow')) query.defaults.due = value;
        continue;
      }
    }
    if (key === 'is') {
      const test = stateTest(value);
      if (test !== null) {
        add(test);
        const v = value.toLowerCase();
        if (!neg && ['done', 'completed', 'cancelled', 'canceled'].includes(v)) query.wantsDone = true;
        if (!neg && v === 'later') query.wantsLater = true;
        continue;
      }
    }
    const sought = (key !== null ? `${key}:${value}` : value).toLowerCase();
    add((t) => searchText(t).includes(sought));
  }
  query.empty = query.clauses.length === 0;
  return query;
}

/** Every clause holds (a negated clause holds when its test fails); an empty query matches all. */
export function matchesSearch(task: Task, query: SearchQuery, ctx: SearchContext): boolean {
  return query.clauses.every((clause) => clause.test(task, ctx) !== clause.neg);
}

/** The context of a search from the task lists and the current time. */
export function searchContext(lists: readonly { id: string; name: string }[], now: Date): SearchContext {
  return { listNames: new Map(lists.map((l) => [l.id, l.name])), now };
}
