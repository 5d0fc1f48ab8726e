// Which task objects a task map replaced when the store made it from the map before: views and
// counts built from the earlier tasks are then brought up to date from the few replaced ones rather
// than built again from every task.
//
// Only replacements are recorded (the same ids, in the same order, a few objects new): a map that
// adds or drops a task, or one made otherwise, has no record and is read whole.
import type { Task } from '@/bridge/records';

type TaskMap = Readonly<Record<string, Task>>;

/** A task object and the one that took its place under the same id. */
export type Replacement = readonly [before: Task, after: Task];

/**
 * Held weakly: a record must not keep the map or array it was made from alive (each edit would
 * keep another copy of every task); once that one is gone, its successors are read whole.
 */
interface Made<T extends object> {
  from: WeakRef<T>;
  replaced: readonly Replacement[];
}

/** Past this many steps or replacements, reading everything again costs less than following them. */
const MAX_STEPS = 16;
const MAX_REPLACED = 64;

const mapsMade = new WeakMap<TaskMap, Made<TaskMap>>();
const arraysMade = new WeakMap<readonly Task[], Made<readonly Task[]>>();

/** Notes that `after` is `before` with the given objects replaced (no id added or dropped). */
export function recordReplacements(after: TaskMap, before: TaskMap, replaced: readonly Replacement[]): void {
  if (after !== before && replaced.length <= MAX_REPLACED) mapsMade.set(after, { from: new WeakRef(before), replaced });
}

/** Notes that the task array `after` is `before` with the given objects replaced in their places. */
export function recordValueReplacements(after: readonly Task[], before: readonly Task[], replaced: readonly Replacement[]): void {
  if (after !== before && replaced.length <= MAX_REPLACED) arraysMade.set(after, { from: new WeakRef(before), replaced });
}

/** What `after` replaced of `before` (a map made from it through recorded steps), or null when unknown. */
function follow<T extends object>(made: WeakMap<T, Made<T>>, before: T, after: T): Replacement[] | null {
  const steps: Made<T>[] = [];
  let at = after;
  let count = 0;
  while (at !== before) {
    const step = made.get(at);
    if (!step || steps.length >= MAX_STEPS) return null;
    count += step.replaced.length;
    if (count > MAX_REPLACED) return null;
    const from = step.from.deref();
    if (from === undefined) return null;
    steps.push(step);
    at = from;
  }
  // Oldest step first; an object replaced again keeps its first object before it.
  const byId = new Map<string, [Task, Task]>();
  for (let i = steps.length - 1; i >= 0; i -= 1) {
    for (const [old, next] of steps[i]!.replaced) {
      const held = byId.get(next.id);
      if (held) held[1] = next;
      else byId.set(next.id, [old, next]);
    }
  }
  return [...byId.values()].filter(([old, next]) => old !== next);
}

/** The replacements that made the task map `after` from `before`; null when it was not made so. */
export function replacedInMap(before: TaskMap, after: TaskMap): Replacement[] | null {
  return follow(mapsMade, before, after);
}

/**
 * The values of `after` from those of the map it was made from, when that map's are known (the
 * same order, the replaced objects in their places): a copy and a few look-ups rather than a
 * listing of every key. Null when `after` has no record or its base has no values.
 */
export function valuesFromRecord(after: TaskMap, valuesOf: (map: TaskMap) => readonly Task[] | undefined): readonly Task[] | null {
  const step = mapsMade.get(after);
  if (!step) return null;
  const from = step.from.deref();
  const base = from === undefined ? undefined : valuesOf(from);
  if (!base) return null;
  const values = base.slice();
  for (const [old, next] of step.replaced) {
    const at = values.indexOf(old);
    if (at < 0) return null;
    values[at] = next;
  }
  arraysMade.set(values, { from: new WeakRef(base), replaced: step.replaced });
  return values;
}

/**
 * The replacements that made the task array `after` (a map's values, see taskValues) from the
 * array `before`; null when it was not made so.
 */
export function replacedInValues(before: readonly Task[], after: readonly Task[]): Replacement[] | null {
  return follow(arraysMade, before, after);
}
