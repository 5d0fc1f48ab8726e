// Line handling shared by the notes parser and the checklist toggle: where the notes' lines
// break, and what a list-item line is made of.

/** Every line break the notes know: CRLF, CR, LF, and the Unicode line, paragraph and next-line marks. */
export const LINE_BREAK = /\r\n|\r|\n|\u2028|\u2029|\u0085/;

/** The notes cut into lines at every line break. */
export function splitLines(text: string): string[] {
  return text.split(new RegExp(LINE_BREAK.source, 'g'));
}

/** Indentation, marker, the whitespace after it, an optional box with its whitespace, and the text. */
const ITEM = /^([ \t]*)((?:[-*+])|(?:\d{1,9}[.)]))(\s+)(?:(\[[ xX]\])(\s+))?(.*)$/;

export interface ItemLine {
  /** Leading whitespace width, a tab counting as two. */
  indent: number;
  ordered: boolean;
  /** The number of an ordered marker. */
  number: number;
  /** Null without a box; otherwise whether it is ticked. */
  checked: boolean | null;
  /** Offset of the box's "[" in the line, or -1. */
  boxAt: number;
  text: string;
}

/** Width of the leading whitespace of a line, a tab counting as two spaces. */
export function indentOf(line: string): number {
  let width = 0;
  for (const ch of line) {
    if (ch === '\t') width += 2;
    else if (/\s/.test(ch)) width += 1;
    else break;
  }
  return width;
}

/** The line read as a list item, or null. */
export function itemLine(line: string): ItemLine | null {
  const m = ITEM.exec(line);
  if (!m) return null;
  const [, lead, marker, gap, box] = m;
  const ordered = /\d/.test(marker);
  return {
    indent: indentOf(lead),
    ordered,
    number: ordered ? Number.parseInt(marker, 10) : 1,
    checked: box === undefined ? null : box !== '[ ]',
    boxAt: box === undefined ? -1 : lead.length + marker.length + gap.length,
    text: m[6],
  };
}
