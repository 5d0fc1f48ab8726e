// The ids of tasks completed less than 650 ms ago, kept up to date by a timer per completion.
import { useEffect, useReducer, useRef } from 'react';
import { useKeptMemo } from '@/lib/use-kept-memo';
import type { Task } from '@/bridge/records';
import { JustCompleted } from './just-completed';

export function useJustCompleted(tasks: Readonly<Record<string, Task>>): ReadonlySet<string> {
  const watch = useRef<JustCompleted | null>(null);
  watch.current ??= new JustCompleted();
  const [tick, rebuild] = useReducer((n: number) => n + 1, 0);
  const keep = useKeptMemo(() => {
    watch.current!.observe(tasks, Date.now());
    return watch.current!.keep(Date.now());
    // `tick` is how the timer asks for the set again.
  }, [tasks, tick]);
  useEffect(() => {
    const at = watch.current!.nextTimerAt();
    if (at === null) return;
    const timer = setTimeout(() => {
      watch.current!.prune(Date.now());
      rebuild();
    }, Math.max(0, at - Date.now()));
    return () => clearTimeout(timer);
  }, [keep]);
  return keep;
}
