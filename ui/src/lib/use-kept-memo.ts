// A memo that outlives a render React throws away: a long render that yields (a deferred one) and
// is interrupted by a more urgent one starts over, and React's own memos start over with it. This
// one keeps its last two results in a ref, so the render picks up what its last attempt worked
// out, and an urgent render drawing the older value meanwhile finds that one's result too.
import { useRef, type DependencyList } from 'react';

export interface KeptResult<T> {
  deps: DependencyList;
  value: T;
}

function sameDeps(a: DependencyList, b: DependencyList): boolean {
  return a.length === b.length && a.every((value, i) => Object.is(value, b[i]));
}

/** The kept result for `deps`, or `compute()` kept as the newest of two (the list is changed in place). */
export function keptValue<T>(kept: KeptResult<T>[], compute: () => T, deps: DependencyList): T {
  const hit = kept.find((entry) => sameDeps(entry.deps, deps));
  if (hit) return hit.value;
  const value = compute();
  kept.splice(0, kept.length, { deps, value }, ...kept.slice(0, 1));
  return value;
}

/** `compute()`, worked out again only when the dependencies differ from those of both kept results. */
export function useKeptMemo<T>(compute: () => T, deps: DependencyList): T {
  const kept = useRef<KeptResult<T>[]>([]);
  return keptValue(kept.current, compute, deps);
}

/**
 * Like useKeptMemo, where a kept result may be brought up to date rather than worked out anew:
 * `update` is asked with each kept result (newest first) and its dependencies, and answers the new
 * value or null; `compute()` runs when none can be.
 */
export function useKeptUpdate<T>(compute: () => T, update: (value: T, deps: DependencyList) => T | null, deps: DependencyList): T {
  const kept = useRef<KeptResult<T>[]>([]);
  const held = kept.current;
  return keptValue(
    held,
    () => {
      for (const entry of held) {
        const value = update(entry.value, entry.deps);
        if (value !== null) return value;
      }
      return compute();
    },
    deps,
  );
}

/** Whether two dependency lists are the same but at `index`. */
export function sameDepsBut(a: DependencyList, b: DependencyList, index: number): boolean {
  return a.length === b.length && a.every((value, i) => i === index || Object.is(value, b[i]));
}
