// Inline markdown of the notes: code, links, bare web and e-mail addresses, bold, strikethrough
// and emphasis. At each step every rule's first match is found; the earliest start wins, a tie
// goes to the rule listed first.

export type InlineNode =
  | { type: 'text'; text: string }
  | { type: 'strong'; children: InlineNode[] }
  | { type: 'em'; children: InlineNode[] }
  | { type: 'del'; children: InlineNode[] }
  | { type: 'code'; text: string }
  | { type: 'link'; href: string; children: InlineNode[] };

const MAIL_FIELDS = new Set(['to', 'cc', 'bcc', 'subject', 'body']);

function decodedName(name: string): string {
  try {
    return decodeURIComponent(name).toLowerCase();
  } catch {
    return name.toLowerCase();
  }
}

/**
 * A mailto address with only the fields to, cc, bcc, subject and body left in its query (names
 * compared decoded and without case; the rest kept as written): some mail programs act on others,
 * such as attach, which names a local file. The query goes when nothing is left.
 */
export function mailtoSafeFields(address: string): string {
  const question = address.indexOf('?');
  if (question < 0) return address;
  const hash = address.indexOf('#', question);
  const end = hash < 0 ? address.length : hash;
  const kept = address
    .slice(question + 1, end)
    .split('&')
    .filter((field) => field !== '' && MAIL_FIELDS.has(decodedName(field.split('=', 1)[0])));
  return address.slice(0, question) + (kept.length > 0 ? `?${kept.join('&')}` : '') + address.slice(end);
}

/**
 * The address a link may open: http and https addresses as they stand, mailto addresses with their
 * safe fields only (mailtoSafeFields), "www." addresses with "https://" in front; null for anything
 * else (javascript:, file:, ftp:, …).
 */
export function linkTarget(text: string): string | null {
  const t = text.trim();
  if (/^https?:\/\/\S+$/i.test(t)) return t;
  if (/^mailto:\S+$/i.test(t)) return mailtoSafeFields(t);
  if (/^www\.\S+$/i.test(t)) return `https://${t}`;
  return null;
}

type Build = (m: RegExpExecArray) => InlineNode[];

const text = (value: string): InlineNode => ({ type: 'text', text: value });

// Each pattern is global so that it searches from a position while still seeing what precedes it.
const RULES: readonly [RegExp, Build][] = [
  [/`([^`]+)`/g, (m) => [{ type: 'code', text: m[1] }]],
  [
    /\[([^\]]+)\]\(([^)\s]+)\)/g,
    (m) => {
      const href = linkTarget(m[2]);
      return href === null ? [text(m[0])] : [{ type: 'link', href, children: parseInline(m[1]) }];
    },
  ],
  [
    /(?:https?:\/\/|www\.)[^\s<>()]*[^\s<>().,;:!?'"]/gi,
    (m) => {
      const href = linkTarget(m[0]);
      return href === null ? [text(m[0])] : [{ type: 'link', href, children: [text(m[0])] }];
    },
  ],
  [/[A-Za-z0-9_.+-]+@[A-Za-z0-9_-]+\.[A-Za-z0-9_.-]*[A-Za-z0-9_]/g, (m) => [{ type: 'link', href: `mailto:${m[0]}`, children: [text(m[0])] }]],
  [/\*\*(?!\s)([\s\S]+?)\*\*|__(?!\s)([\s\S]+?)__/g, (m) => [{ type: 'strong', children: parseInline(m[1] ?? m[2]) }]],
  [/~~(?!\s)([\s\S]+?)~~/g, (m) => [{ type: 'del', children: parseInline(m[1]) }]],
  [/\*(?!\s)([^*]+)\*|(?<![A-Za-z0-9_])_(?!\s)([^_]+)_(?![A-Za-z0-9_])/g, (m) => [{ type: 'em', children: parseInline(m[1] ?? m[2]) }]],
];

function push(nodes: InlineNode[], node: InlineNode): void {
  const last = nodes.at(-1);
  if (node.type === 'text' && last?.type === 'text') nodes[nodes.length - 1] = text(last.text + node.text);
  else if (node.type !== 'text' || node.text !== '') nodes.push(node);
}

/** One line of notes as inline nodes; adjacent text nodes are merged. */
export function parseInline(line: string): InlineNode[] {
  const nodes: InlineNode[] = [];
  let pos = 0;
  while (pos < line.length) {
    let best: { match: RegExpExecArray; build: Build } | null = null;
    for (const [pattern, build] of RULES) {
      pattern.lastIndex = pos;
      const match = pattern.exec(line);
      if (match && (best === null || match.index < best.match.index)) best = { match, build };
    }
    if (best === null) break;
    push(nodes, text(line.slice(pos, best.match.index)));
    for (const node of best.build(best.match)) push(nodes, node);
    pos = best.match.index + best.match[0].length;
  }
  push(nodes, text(line.slice(pos)));
  return nodes;
}
