// The unsent texts of the page's open fields, kept by the shell as they are typed (protocol.md,
// drafts): a page loaded again after its web process ended (a crash) gets them back. Outside the
// program nothing is kept.
import { shellBridge } from '@/bridge/shell';

/** The names the page keeps its drafts under. */
export const draftNames = {
  title: (taskId: string) => `title:${taskId}`,
  notes: (taskId: string) => `notes:${taskId}`,
  quickAdd: 'quick-add',
};

/** Keeps the text under the name; null or '' ends it. A refusal is dropped: the field keeps its text either way. */
export function keepDraft(name: string, text: string | null): void {
  shellBridge()?.drafts?.keep(name, text).catch(() => {});
}

/** The drafts the shell kept for this window; none outside the program or when the call fails. */
export function readKeptDrafts(): Promise<Record<string, string>> {
  const drafts = shellBridge()?.drafts;
  return drafts ? drafts.read().catch(() => ({})) : Promise.resolve({});
}

/** Tells the shell the theme the page shows, for the window's own background; nothing outside the program. */
export function tellShellTheme(resolved: 'light' | 'dark'): void {
  shellBridge()?.theme?.(resolved).catch(() => {});
}
