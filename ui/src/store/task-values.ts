// The task map's tasks as an array, made once per map: after a snapshot several screens and timers
// go through every task, and listing a map of thousands of keys is itself a pass worth sharing.
import type { Task } from '@/bridge/records';
import { valuesFromRecord } from './task-edits';

const listed = new WeakMap<Readonly<Record<string, Task>>, readonly Task[]>();

/** `Object.values(tasks)`, the same array for the same map (never change it). */
export function taskValues(tasks: Readonly<Record<string, Task>>): readonly Task[] {
  let values = listed.get(tasks);
  if (values === undefined) {
    values = valuesFromRecord(tasks, (map) => listed.get(map)) ?? Object.values(tasks);
    listed.set(tasks, values);
  }
  return values;
}

/**
 * Makes `values` the answer of `taskValues(tasks)`, for a map just built from it: `values` must hold
 * exactly what `Object.values(tasks)` would, in its order (neither of them is changed afterwards).
 */
export function rememberTaskValues(tasks: Readonly<Record<string, Task>>, values: readonly Task[]): void {
  listed.set(tasks, values);
}
