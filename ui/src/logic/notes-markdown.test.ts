import { describe, expect, it } from 'vitest';
import { type InlineNode, linkTarget, parseInline } from './notes-inline';
import { type ListBlock, type NotesBlock, parseNotes, toggleChecklistLine } from './notes-markdown';

const t = (text: string): InlineNode => ({ type: 'text', text });
const p = (...lines: string[]): NotesBlock => ({ type: 'paragraph', lines: lines.map((l) => [t(l)]) });
const item = (text: string, line: number, checked: boolean | null = null, sub: ListBlock | null = null) => ({
  children: [t(text)],
  checked,
  line,
  sub,
});

describe('parseNotes', () => {
  it.each<[string, string, NotesBlock[]]>([
    ['hash without space', '#Title', [p('#Title')]],
    ['four hashes', '#### Title', [p('#### Title')]],
    ['closing hashes', '## Title ##', [{ type: 'heading', level: 2, children: [t('Title')] }]],
    ['rule at block start', '---', [{ type: 'rule' }]],
    ['rule line after paragraph text', 'text\n---', [p('text', '---')]],
    ['spaced rule', '- - -', [{ type: 'rule' }]],
    ['spaced rule after paragraph', 'text\n- - -', [p('text'), { type: 'rule' }]],
    ['unclosed fence', 'a\n```js\n**x**\n# y', [p('a'), { type: 'code', text: '**x**\n# y' }]],
    ['closed fence', '```\nx\n```\nafter', [{ type: 'code', text: 'x' }, p('after')]],
    ['quote', '> one\n>two\nnext', [{ type: 'quote', lines: [[t('one')], [t('two')]] }, p('next')]],
    [
      'ordered then bullets',
      '1. a\n2. b\n- c',
      [
        { type: 'list', ordered: true, start: 1, items: [item('a', 0), item('b', 1)] },
        { type: 'list', ordered: false, start: 1, items: [item('c', 2)] },
      ],
    ],
    [
      'nested list',
      '- a\n  - b\n- c',
      [{ type: 'list', ordered: false, start: 1, items: [item('a', 0, null, { type: 'list', ordered: false, start: 1, items: [item('b', 1)] }), item('c', 2)] }],
    ],
    ['start number', '3) x', [{ type: 'list', ordered: true, start: 3, items: [item('x', 0)] }]],
    [
      'blank line continues only before an item',
      '- a\n\n- b\n\nafter',
      [{ type: 'list', ordered: false, start: 1, items: [item('a', 0), item('b', 2)] }, p('after')],
    ],
    ['deeper text continues the item', '- a\n\tmore', [{ type: 'list', ordered: false, start: 1, items: [item('a more', 0)] }]],
    ['boxes', '- [ ] milk\n- [X] eggs', [{ type: 'list', ordered: false, start: 1, items: [item('milk', 0, false), item('eggs', 1, true)] }]],
    ['a box needs whitespace after it', '- [ ]', [{ type: 'list', ordered: false, start: 1, items: [item('[ ]', 0)] }]],
    ['every line break', 'a\r\nb\rc\u2028d\u2029e\u0085f', [p('a', 'b', 'c', 'd', 'e', 'f')]],
  ])('%s', (_name, source, blocks) => {
    expect(parseNotes(source)).toEqual(blocks);
  });
});

describe('parseInline', () => {
  it.each<[string, InlineNode[]]>([
    ['see www.example.com.', [t('see '), { type: 'link', href: 'https://www.example.com', children: [t('www.example.com')] }, t('.')]],
    ['[x](ftp://a)', [t('[x](ftp://a)')]],
    ['[x](javascript:alert(1))', [t('[x](javascript:alert(1))')]],
    ['[site](https://a.org/x)', [{ type: 'link', href: 'https://a.org/x', children: [t('site')] }]],
    ['snake_case_name', [t('snake_case_name')]],
    ['**bold _and italic_**', [{ type: 'strong', children: [t('bold '), { type: 'em', children: [t('and italic')] }] }]],
    ['**a** and **b**', [{ type: 'strong', children: [t('a')] }, t(' and '), { type: 'strong', children: [t('b')] }]],
    ['** not bold**', [t('** not bold**')]],
    ['~~gone~~ `*code*`', [{ type: 'del', children: [t('gone')] }, t(' '), { type: 'code', text: '*code*' }]],
    ['mail bob.x@ex-ample.org!', [t('mail '), { type: 'link', href: 'mailto:bob.x@ex-ample.org', children: [t('bob.x@ex-ample.org')] }, t('!')]],
    ['(https://a.org/path)', [t('('), { type: 'link', href: 'https://a.org/path', children: [t('https://a.org/path')] }, t(')')]],
    ['`a` at *b*', [{ type: 'code', text: 'a' }, t(' at '), { type: 'em', children: [t('b')] }]],
  ])('%s', (line, nodes) => {
    expect(parseInline(line)).toEqual(nodes);
  });
});

describe('linkTarget', () => {
  it.each<[string, string | null]>([
    ['https://a.org', 'https://a.org'],
    [' HTTP://A.org ', 'HTTP://A.org'],
    ['mailto:a@b.c', 'mailto:a@b.c'],
    ['mailto:a@example.org?attach=/etc/passwd', 'mailto:a@example.org'],
    ['MailTo:a@example.org?subject=Hi&attach=/etc/passwd&body=x', 'MailTo:a@example.org?subject=Hi&body=x'],
    ['mailto:?to=a@b.c&cc=d@e.f&bcc=g@h.i&subject=s&body=b', 'mailto:?to=a@b.c&cc=d@e.f&bcc=g@h.i&subject=s&body=b'],
    ['mailto:a@b.c?ATTACH=x&Attachment=y&%61ttach=z&from=me&In-Reply-To=q', 'mailto:a@b.c'],
    ['mailto:a@b.c?SUBJECT=x&%42ody=y&&attach', 'mailto:a@b.c?SUBJECT=x&%42ody=y'],
    ['mailto:a@b.c?body=attach%3D%2Fetc%2Fpasswd', 'mailto:a@b.c?body=attach%3D%2Fetc%2Fpasswd'],
    ['mailto:a@b.c?attach=x#top', 'mailto:a@b.c#top'],
    ['mailto:a@b.c?%E0%A4%A=x&subject=y', 'mailto:a@b.c?subject=y'],
    ['https://a.org/?attach=/etc/passwd', 'https://a.org/?attach=/etc/passwd'],
    ['www.a.org', 'https://www.a.org'],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['ftp://a', null],
    ['https://a b', null],
    ['https://', null],
  ])('%s', (text, target) => {
    expect(linkTarget(text)).toBe(target);
  });
});

describe('toggleChecklistLine', () => {
  it.each<[string, number, string]>([
    ['- [ ] milk\r\n- [x] eggs', 0, '- [x] milk\r\n- [x] eggs'],
    ['- [ ] milk\r\n- [x] eggs', 1, '- [ ] milk\r\n- [ ] eggs'],
    ['a\r\r\n  * [X] b\u2028c', 2, 'a\r\r\n  * [ ] b\u2028c'],
    ['1. [ ] [ ] x', 0, '1. [x] [ ] x'],
    ['- [ ] milk', 3, '- [ ] milk'],
    ['- [ ]', 0, '- [ ]'],
    ['plain [ ] text', 0, 'plain [ ] text'],
  ])('%j line %i', (source, line, result) => {
    expect(toggleChecklistLine(source, line)).toBe(result);
  });

  it('counts lines as the parser does', () => {
    const source = 'x\u0085- [ ] a\r\n\r\n- [ ] b';
    const lines = parseNotes(source).flatMap((b) => (b.type === 'list' ? b.items.map((i) => i.line) : []));
    expect(lines).toEqual([1, 3]);
    expect(toggleChecklistLine(source, 3)).toBe('x\u0085- [ ] a\r\n\r\n- [x] b');
  });
});
