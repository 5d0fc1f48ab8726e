// The new-task request that duplicates a task: its content, without status, plan, snooze or order.
import type { NewTask, Task } from '@/bridge/records';

export function duplicateOf(task: Task): NewTask {
  return {
    summary: task.summary,
    description: task.description === '' ? null : task.description,
    priority: task.priority,
    due: task.due,
    start: task.start,
    categories: [...task.categories],
    parentUid: task.parentUid,
    rrule: task.rrule,
    reminders: task.reminders.map((r) => ({ ...r })),
  };
}
