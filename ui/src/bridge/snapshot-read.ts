// Reading the store's whole snapshot: the program serves it at a path of the page's own origin as a
// streamed response, which crosses faster than a command's answer; the command is the fallback.
import type { Snapshot } from './records';

/** Where the program serves the whole snapshot, on the page's own origin. */
export const SNAPSHOT_PATH = '/data/snapshot.json';

/** Whether a read value has a snapshot's shape (a revision, tasks and lists). */
export function looksLikeSnapshot(value: unknown): value is Snapshot {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Record<string, unknown>;
  return typeof record.revision === 'number' && Array.isArray(record.tasks) && Array.isArray(record.lists);
}

/**
 * The snapshot as the program serves it; when the read fails (no such path, a refusal, a text that
 * is no snapshot) the answer of `fallback` (the getSnapshot command) instead. Its text is parsed
 * once `until` settles: the page may have something to draw first while it crosses.
 */
export async function readSnapshot(
  fallback: () => Promise<Snapshot>,
  load: typeof fetch = (...args) => fetch(...args),
  until: Promise<void> = Promise.resolve(),
): Promise<Snapshot> {
  try {
    const response = await load(SNAPSHOT_PATH, { cache: 'no-store' });
    await until;
    if (response.ok) {
      const value: unknown = await response.json();
      if (looksLikeSnapshot(value)) return value;
    }
  } catch {
    // Read through the command below.
  }
  await until;
  return fallback();
}
