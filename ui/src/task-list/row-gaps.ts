// A section's drawn rows in order, with the runs of rows not drawn between them as gaps of their height.

export type RowPart = { gap: false; index: number } | { gap: true; from: number; height: number };

/** `drawn`: sorted row indices; `tops`: the rows' tops with their total height last (row-window.ts). */
export function drawnWithGaps(count: number, drawn: readonly number[], tops: Float64Array): RowPart[] {
  const parts: RowPart[] = [];
  let next = 0;
  for (const index of drawn) {
    if (index > next) parts.push({ gap: true, from: next, height: tops[index] - tops[next] });
    parts.push({ gap: false, index });
    next = index + 1;
  }
  if (next < count) parts.push({ gap: true, from: next, height: tops[count] - tops[next] });
  return parts;
}
