// The title a task is shown by: its summary, or "Untitled task" when that is empty or only whitespace.

export const UNTITLED = 'Untitled task';

/** Whether a summary leaves the task untitled: empty or only whitespace. */
export function isUntitled(summary: string): boolean {
  return summary.trim() === '';
}

/**
 * The summary of the first of the versions that has a title (a conflict's two sides: theirs, then
 * mine), or "Untitled task" when none has. A title is shown as written, its spaces kept.
 */
export function titleOf(...versions: readonly ({ readonly summary: string } | null | undefined)[]): string {
  return versions.find((v) => v && !isUntitled(v.summary))?.summary ?? UNTITLED;
}
