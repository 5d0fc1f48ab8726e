// What the pane derives from the store for its task: its list and whether it may be changed.
import type { Task, TaskList } from '@/bridge/records';
import { useUi } from '@/store/ui-store';
import { taskByUid } from '@/store/task-family';

/** The task's list, or undefined when the store holds none by that id. */
export function useTaskList(task: Task): TaskList | undefined {
  return useUi((s) => s.lists.find((l) => l.id === task.listId));
}

/** True when the task's list is read-only. */
export function useReadOnly(task: Task): boolean {
  return useTaskList(task)?.readOnly ?? false;
}

/** The task's parent in the same list, if any. */
export function useParent(task: Task): Task | undefined {
  return useUi((s) => (task.parentUid === null ? undefined : taskByUid(s.tasks, task.listId, task.parentUid)));
}
