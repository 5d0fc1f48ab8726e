// Reading the store's snapshot without its tasks: what the quick-add box needs (the lists to offer),
// served by the program at a path of the page's own origin. The whole store is never built, sent
// and parsed for a choice of list; getSnapshot is the fallback.
import type { Snapshot } from './records';
import { looksLikeSnapshot } from './snapshot-read';

/** Where the program serves the snapshot with an empty task array, on the page's own origin. */
export const LISTS_PATH = '/data/lists.json';

/**
 * The snapshot without tasks as the program serves it. A refusal of the program (a server error,
 * its text the reason) rejects with that text, as the command would; when the path cannot be read
 * at all (no such path, a text that is no snapshot) the answer of `fallback` (the getSnapshot
 * command) instead.
 */
export async function readListsSnapshot(
  fallback: () => Promise<Snapshot>,
  load: typeof fetch = (...args) => fetch(...args),
): Promise<Snapshot> {
  let response: Response | null = null;
  try {
    response = await load(LISTS_PATH, { cache: 'no-store' });
    if (response.ok) {
      const value: unknown = await response.json();
      if (looksLikeSnapshot(value)) return value;
    }
  } catch {
    // Read through the command below.
  }
  if (response !== null && response.status >= 500) throw new Error(await response.text());
  return fallback();
}
