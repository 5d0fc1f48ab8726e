// The store's task maps: read as plain records (`tasks[id]`, `Object.values(tasks)`), but each map
// made from another shares with it what did not change, so that an edit costs what it changed.
//
// Trap: the web engine copies a plain object of thousands of keys slowly (tens of milliseconds for
// 10,000 tasks, whether spread, assigned or copied key by key), while it copies an array of the
// same length at once. A map here is a frozen view over an array of its tasks and an index from
// id to place: replacing tasks copies the array and keeps the index; adding or dropping some
// makes a new index.
import type { Task } from '@/bridge/records';
import { type Replacement, recordReplacements, recordValueReplacements } from './task-edits';
import { rememberTaskValues, taskValues } from './task-values';

type TaskMap = Readonly<Record<string, Task>>;

/** What a map holds: its ids and tasks in listing order, and each id's place. */
export interface TaskLayout {
  readonly ids: readonly string[];
  readonly values: readonly Task[];
  readonly index: ReadonlyMap<string, number>;
}

const layouts = new WeakMap<object, TaskLayout>();

function refuse(): boolean {
  return false;
}

/** A map over `layout`: never changed (writes are refused, and throw in strict code). */
function mapOver(layout: TaskLayout): Record<string, Task> {
  const { ids, values, index } = layout;
  const own = (key: string | symbol): number | undefined => (typeof key === 'string' ? index.get(key) : undefined);
  const map = new Proxy({} as Record<string, Task>, {
    get(target, key, receiver) {
      const at = own(key);
      return at === undefined ? Reflect.get(target, key, receiver) : values[at];
    },
    has: (target, key) => own(key) !== undefined || Reflect.has(target, key),
    ownKeys: () => [...ids],
    getOwnPropertyDescriptor(_target, key) {
      const at = own(key);
      return at === undefined ? undefined : { value: values[at], writable: true, enumerable: true, configurable: true };
    },
    set: refuse,
    defineProperty: refuse,
    deleteProperty: refuse,
    setPrototypeOf: refuse,
    preventExtensions: refuse,
  });
  layouts.set(map, layout);
  rememberTaskValues(map, values);
  return map;
}

/** The layout of a map made here; of a plain record, one read from it once. */
function layoutOf(tasks: TaskMap): TaskLayout {
  let layout = layouts.get(tasks);
  if (layout === undefined) {
    const ids = Object.keys(tasks);
    layout = { ids, values: taskValues(tasks), index: new Map(ids.map((id, at) => [id, at])) };
    layouts.set(tasks, layout);
  }
  return layout;
}

/** A map of the same tasks as `tasks` that is not the same object: screens that compare by identity read it again. */
export function sameTasksAnew(tasks: TaskMap): Record<string, Task> {
  return mapOver(layoutOf(tasks));
}

/** A map of `tasks` by id, in their order; a repeated id keeps its first place and its last task. */
export function taskMapOf(tasks: readonly Task[]): Record<string, Task> {
  const ids: string[] = [];
  const values: Task[] = [];
  const index = new Map<string, number>();
  for (const task of tasks) {
    const at = index.get(task.id);
    if (at !== undefined) {
      values[at] = task;
      continue;
    }
    index.set(task.id, ids.length);
    ids.push(task.id);
    values.push(task);
  }
  return mapOver({ ids, values, index });
}

/**
 * Edits of one map into the next, in the order made, with a plain record's rules: a task of an id
 * held stays in its place, one of a new id goes to the end, a dropped id leaves its place. Unlike a
 * record's, the listing is always in that order: an id that reads as an array index is not listed first.
 */
export class TaskMapDraft {
  private readonly layout: TaskLayout;
  private values: Task[] | null = null;
  private dropped: Set<string> | null = null;
  private readonly added = new Map<string, Task>();
  /** Each task replaced in its place: the base's object and the last one set. */
  private readonly replaced = new Map<string, [Task, Task]>();

  constructor(readonly base: TaskMap) {
    this.layout = layoutOf(base);
  }

  /** Whether nothing was set or dropped. */
  get empty(): boolean {
    return this.values === null && this.dropped === null && this.added.size === 0;
  }

  /** Whether an id was added or dropped (the map is then more than its base with tasks replaced). */
  get reshaped(): boolean {
    return this.dropped !== null || this.added.size > 0;
  }

  /** The task the new map holds under `id` as the draft stands. */
  get(id: string): Task | undefined {
    const added = this.added.get(id);
    if (added) return added;
    const at = this.layout.index.get(id);
    if (at === undefined || this.dropped?.has(id)) return undefined;
    return (this.values ?? this.layout.values)[at];
  }

  set(task: Task): void {
    const at = this.layout.index.get(task.id);
    if (at !== undefined && !this.dropped?.has(task.id)) {
      (this.values ??= this.layout.values.slice())[at] = task;
      const held = this.replaced.get(task.id);
      if (held) held[1] = task;
      else this.replaced.set(task.id, [this.layout.values[at]!, task]);
    } else {
      this.added.set(task.id, task);
    }
  }

  delete(id: string): void {
    if (this.added.delete(id)) return;
    if (this.layout.index.has(id)) (this.dropped ??= new Set()).add(id);
  }

  /**
   * The new map; the base itself when nothing changed. A map that only replaced tasks notes them,
   * for the views to follow (see task-edits.ts).
   */
  finish(): Record<string, Task> {
    if (this.empty) return this.base as Record<string, Task>;
    const { ids, index } = this.layout;
    const values = this.values ?? this.layout.values;
    if (!this.reshaped) {
      const map = mapOver({ ids, values, index });
      const replaced: Replacement[] = [...this.replaced.values()].filter(([old, next]) => old !== next);
      recordReplacements(map, this.base, replaced);
      recordValueReplacements(values, this.layout.values, replaced);
      return map;
    }
    const dropped = this.dropped;
    const nextIds: string[] = [];
    const nextValues: Task[] = [];
    for (let at = 0; at < ids.length; at += 1) {
      if (dropped?.has(ids[at]!)) continue;
      nextIds.push(ids[at]!);
      nextValues.push(values[at]!);
    }
    for (const [id, task] of this.added) {
      nextIds.push(id);
      nextValues.push(task);
    }
    // Dropping ids moves those after them: the index is made again. Only adding keeps every place.
    let nextIndex: Map<string, number>;
    if (dropped === null) {
      nextIndex = new Map(index);
      for (let at = ids.length; at < nextIds.length; at += 1) nextIndex.set(nextIds[at]!, at);
    } else {
      nextIndex = new Map(nextIds.map((id, at) => [id, at]));
    }
    return mapOver({ ids: nextIds, values: nextValues, index: nextIndex });
  }
}

/**
 * `tasks` with `task` in place of the one of its id, the replacement noted; a task of a new id is
 * added at the end (no record then).
 */
export function withTask(tasks: TaskMap, task: Task): Record<string, Task> {
  const draft = new TaskMapDraft(tasks);
  draft.set(task);
  return draft.finish();
}
