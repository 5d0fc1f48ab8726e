// The element keys of the drawn rows. A row keeps its key while it stays drawn; a row newly drawn
// takes the key of one no longer drawn, so that React hands it that row's elements to update
// instead of making new ones and dropping the old (scrolling draws a screen of new rows a frame).

export interface RowSlots {
  /** Row key → element key. */
  keys: Map<string, string>;
  /** Element keys made so far (a new one is `r` and this count). */
  made: number;
}

export function noSlots(): RowSlots {
  return { keys: new Map(), made: 0 };
}

/**
 * The element keys for the rows `drawn` (row keys, each once), given those of the last drawing:
 * every row drawn before keeps its key, a new row takes a key freed by a row no longer drawn (the
 * first freed first), or a new key. Element keys stay distinct.
 */
export function assignSlots(before: RowSlots, drawn: readonly string[]): RowSlots {
  // The same rows drawn again (a drawing for another reason than scrolling): the same keys.
  if (drawn.length === before.keys.size && drawn.every((row) => before.keys.has(row))) return before;
  const wanted = new Set(drawn);
  const freed: string[] = [];
  before.keys.forEach((key, row) => {
    if (!wanted.has(row)) freed.push(key);
  });
  const keys = new Map<string, string>();
  let made = before.made;
  let next = 0;
  for (const row of drawn) {
    const kept = before.keys.get(row);
    if (kept !== undefined) keys.set(row, kept);
  }
  for (const row of drawn) {
    if (keys.has(row)) continue;
    keys.set(row, next < freed.length ? freed[next++]! : `r${made++}`);
  }
  return { keys, made };
}
