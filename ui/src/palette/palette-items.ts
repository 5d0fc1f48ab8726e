// The command palette's tests: which tasks an input finds and whether a label stays.
import type { Task } from '@/bridge/records';

export const PALETTE_TASK_LIMIT = 30;

const collator = new Intl.Collator();

/** The label stays when it contains the input ignoring case (every label with a blank input). */
export function labelMatches(label: string, input: string): boolean {
  const needle = input.trim().toLowerCase();
  return needle === '' || label.toLowerCase().includes(needle);
}

/** Tasks whose summary or description holds the input: open ones first, then by summary, at most 30; none for a blank input. */
export function paletteTasks(tasks: readonly Task[], input: string): Task[] {
  const needle = input.trim().toLowerCase();
  if (needle === '') return [];
  return tasks
    .filter((t) => t.summary.toLowerCase().includes(needle) || t.description.toLowerCase().includes(needle))
    .sort((a, b) => Number(a.completed) - Number(b.completed) || collator.compare(a.summary, b.summary))
    .slice(0, PALETTE_TASK_LIMIT);
}
