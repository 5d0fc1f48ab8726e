// The notes' markdown blocks: headings, paragraphs, quotes, code blocks, rules and nested lists
// with checklist boxes; and flipping one box in the text, leaving every other character as it was.
import { type InlineNode, parseInline } from './notes-inline';
import { LINE_BREAK, type ItemLine, indentOf, itemLine, splitLines } from './notes-lines';

export interface ListItem {
  children: InlineNode[];
  checked: boolean | null;
  /** Index of the item's source line, from 0. */
  line: number;
  sub: ListBlock | null;
}

export interface ListBlock {
  type: 'list';
  ordered: boolean;
  start: number;
  items: ListItem[];
}

export type NotesBlock =
  | { type: 'heading'; level: number; children: InlineNode[] }
  | { type: 'paragraph'; lines: InlineNode[][] }
  | { type: 'quote'; lines: InlineNode[][] }
  | { type: 'code'; text: string }
  | { type: 'rule' }
  | ListBlock;

const BLANK = /^\s*$/;
const FENCE = /^\s*```/;
const HEADING = /^(#{1,3})[ \t](.*)$/;
const RULE = /^\s*([-*_])(?:\s*\1){2,}\s*$/;
const QUOTE = /^\s*>/;

function parseList(lines: string[], from: number, first: ItemLine): { list: ListBlock; next: number } {
  const n = first.indent;
  const list: ListBlock = { type: 'list', ordered: first.ordered, start: first.ordered ? first.number : 1, items: [] };
  let i = from;
  while (i < lines.length) {
    const line = lines[i];
    if (BLANK.test(line)) {
      const after = i + 1 < lines.length ? itemLine(lines[i + 1]) : null;
      if (after !== null && after.indent >= n) {
        i += 1;
        continue;
      }
      break;
    }
    const item = itemLine(line);
    const last = list.items.at(-1);
    if (item === null) {
      if (indentOf(line) > n && last) {
        last.children = [...last.children, { type: 'text', text: ' ' }, ...parseInline(line.trim())];
        last.children = mergeText(last.children);
        i += 1;
        continue;
      }
      break;
    }
    if (item.indent < n || (item.indent === n && item.ordered !== list.ordered)) break;
    if (item.indent > n && last) {
      const nested = parseList(lines, i, item);
      if (last.sub === null) last.sub = nested.list;
      else last.sub.items.push(...nested.list.items);
      i = nested.next;
      continue;
    }
    list.items.push({ children: parseInline(item.text), checked: item.checked, line: i, sub: null });
    i += 1;
  }
  return { list, next: i };
}

function mergeText(nodes: InlineNode[]): InlineNode[] {
  const out: InlineNode[] = [];
  for (const node of nodes) {
    const last = out.at(-1);
    if (node.type === 'text' && last?.type === 'text') out[out.length - 1] = { type: 'text', text: last.text + node.text };
    else out.push(node);
  }
  return out;
}

function endsParagraph(line: string): boolean {
  return BLANK.test(line) || itemLine(line) !== null || HEADING.test(line) || QUOTE.test(line) || FENCE.test(line);
}

/** The notes text as blocks, in order. */
export function parseNotes(source: string): NotesBlock[] {
  const lines = splitLines(source);
  const blocks: NotesBlock[] = [];
  let i = 0;
  while (i < lines.length) {
    const line = lines[i];
    if (BLANK.test(line)) {
      i += 1;
    } else if (FENCE.test(line)) {
      let end = i + 1;
      while (end < lines.length && !FENCE.test(lines[end])) end += 1;
      blocks.push({ type: 'code', text: lines.slice(i + 1, end).join('\n') });
      i = end + 1;
    } else if (HEADING.test(line)) {
      const [, hashes, rest] = HEADING.exec(line)!;
      blocks.push({ type: 'heading', level: hashes.length, children: parseInline(rest.replace(/\s+#+\s*$/, '')) });
      i += 1;
    } else if (RULE.test(line)) {
      blocks.push({ type: 'rule' });
      i += 1;
    } else if (QUOTE.test(line)) {
      const quoted: InlineNode[][] = [];
      while (i < lines.length && QUOTE.test(lines[i])) {
        quoted.push(parseInline(lines[i].replace(/^\s*> ?/, '')));
        i += 1;
      }
      blocks.push({ type: 'quote', lines: quoted });
    } else if (itemLine(line) !== null) {
      const { list, next } = parseList(lines, i, itemLine(line)!);
      blocks.push(list);
      i = next;
    } else {
      const text: InlineNode[][] = [parseInline(line)];
      i += 1;
      while (i < lines.length && !endsParagraph(lines[i])) {
        text.push(parseInline(lines[i]));
        i += 1;
      }
      blocks.push({ type: 'paragraph', lines: text });
    }
  }
  return blocks;
}

/**
 * The text with the checklist box of line `index` (counted as the parser counts lines) flipped:
 * "[ ]" becomes "[x]", "[x]" and "[X]" become "[ ]". Every other character stays as it was; a
 * line without a box, or beyond the text, leaves the text unchanged.
 */
export function toggleChecklistLine(source: string, index: number): string {
  if (!Number.isInteger(index) || index < 0) return source;
  const breaks = new RegExp(LINE_BREAK.source, 'g');
  let start = 0;
  for (let n = 0; n < index; n += 1) {
    const found = breaks.exec(source);
    if (found === null) return source;
    start = found.index + found[0].length;
  }
  const found = breaks.exec(source);
  const end = found === null ? source.length : found.index;
  const item = itemLine(source.slice(start, end));
  if (item === null || item.checked === null) return source;
  const at = start + item.boxAt;
  return `${source.slice(0, at)}${item.checked ? '[ ]' : '[x]'}${source.slice(at + 3)}`;
}
