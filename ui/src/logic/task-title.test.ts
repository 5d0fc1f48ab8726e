import { describe, expect, it } from 'vitest';
import { titleOf } from './task-title';

describe('task title', () => {
  it.each<[string, ({ summary: string } | null | undefined)[], string]>([
    ['a summary', [{ summary: 'Pay rent' }], 'Pay rent'],
    ['a summary with its spaces', [{ summary: ' Pay rent ' }], ' Pay rent '],
    ['an empty summary', [{ summary: '' }], 'Untitled task'],
    ['only whitespace', [{ summary: ' \t\u00a0\u0085\u3000\n' }], 'Untitled task'],
    ['a byte order mark, which is no white space', [{ summary: '\ufeff' }], '\ufeff'],
    ['the first titled version', [{ summary: ' ' }, { summary: 'Mine' }], 'Mine'],
    ['a missing version', [null, { summary: 'Mine' }], 'Mine'],
    ['no version', [undefined, null], 'Untitled task'],
  ])('%s', (_, versions, title) => {
    expect(titleOf(...versions)).toBe(title);
  });
});
