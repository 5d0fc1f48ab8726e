// The title a task is shown by: its summary, or "Untitled task" when that is empty or only whitespace.

const UNTITLED = 'Untitled task';

const BLANK = /^\p{White_Space}*$/u;

/**
 * Whether a summary leaves the task untitled: empty or only Unicode white space, as the reminders'
 * notifications read it (unlike `trim()`, which keeps U+0085 and drops U+FEFF).
 */
export function isUntitled(summary: string): boolean {
  return BLANK.test(summary);
}

/**
 * The summary of the first of the versions that has a title (a conflict's two sides: mine, as the
 * list shows the task while the conflict waits, then theirs), or "Untitled task" when none has. A title is shown as written, its spaces kept.
 */
export function titleOf(...versions: readonly ({ readonly summary: string } | null | undefined)[]): string {
  return versions.find((v) => v && !isUntitled(v.summary))?.summary ?? UNTITLED;
}
