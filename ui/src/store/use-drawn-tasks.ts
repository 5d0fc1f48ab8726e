// The task map as screens draw it: the answer to the window's own command at once, a snapshot that
// came by itself (thousands of tasks, maybe) a moment later, in a render that yields to the page.
import { useDeferredValue } from 'react';
import type { Task } from '@/bridge/records';
import { useUi } from './ui-store';

export function useDrawnTasks(): Readonly<Record<string, Task>> {
  const tasks = useUi((s) => s.tasks);
  const fromEvent = useUi((s) => s.tasksFromEvent);
  const deferred = useDeferredValue(tasks);
  return fromEvent ? deferred : tasks;
}
