// A change made by a key or a menu item, told in a toast with "Undo": what the toast says, and the
// patch that sends back what the change replaced.
import type { Task, TaskPatch } from '@/bridge/records';
import { dueLabel } from '@/lib/date-labels';
import { parseDue } from '@/lib/due-dates';
import { priorityLevels } from '@/lib/priority';

/** "Today" and "Tomorrow" read as words inside a sentence ("Due today"). */
function inSentence(label: string): string {
  return label.replace(/^(Today|Tomorrow|Yesterday)/, (word) => word.toLowerCase());
}

const STATUS_TITLES: Record<Task['status'], string> = {
  'needs-action': 'Marked as not done',
  'in-process': 'In progress',
  completed: 'Marked as done',
  cancelled: 'Cancelled',
};

/** The toast's title for a patch of one field: its new status, priority or due day. */
export function changeTitle(patch: TaskPatch, now: Date): string {
  if (patch.status !== undefined) return STATUS_TITLES[patch.status];
  if (patch.priority !== undefined) {
    return `Priority ${priorityLevels.find((l) => l.value === patch.priority)?.label ?? patch.priority}`;
  }
  if (patch.due !== undefined) {
    const due = parseDue(patch.due);
    return due ? `Due ${inSentence(dueLabel(due, now))}` : 'No due date';
  }
  if (patch.start !== undefined) {
    const start = parseDue(patch.start);
    return start ? `Starts ${inSentence(dueLabel(start, now))}` : 'No start date';
  }
  return 'Changed';
}

/**
 * The patch that puts back what `patch` replaced on `before`. A repeating task that the change
 * moved to its next occurrence (`advanced`) also gets back its dates and rule (its count counts
 * what is left).
 */
export function undoPatchOf(before: Task, patch: TaskPatch, advanced: boolean): TaskPatch {
  const undo: Record<string, unknown> = {};
  const held = before as unknown as Record<string, unknown>;
  for (const field of Object.keys(patch)) {
    if (field === 'description') undo.description = before.description === '' ? null : before.description;
    else undo[field] = held[field] ?? null;
  }
  if (advanced) {
    undo.status = before.status;
    undo.due = before.due;
    undo.start = before.start;
    undo.rrule = before.rrule;
  }
  return undo as TaskPatch;
}
