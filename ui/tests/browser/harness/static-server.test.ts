// The policy the harness serves: exactly one inline script, allowed by its hash.
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { inlineScripts, policyFor, programPolicy } from './static-server';

const theme = "\n      (function () { document.documentElement.classList.toggle('dark', false); })();\n    ";
const page = (body: string) => `<!doctype html><html><head>${body}</head><body></body></html>`;

describe('policyFor', () => {
  it('adds the hash of the one inline script of the exact text, beside self', () => {
    const html = page(`<script>${theme}</script><script type="module" crossorigin src="/assets/index-x.js"></script>`);
    const hash = createHash('sha256').update(theme).digest('base64');
    expect(inlineScripts(html)).toEqual([theme]);
    expect(policyFor(html, 'quorvel://app')).toBe(`${programPolicy('quorvel://app')}; script-src 'self' 'sha256-${hash}'`);
    expect(programPolicy('quorvel://app')).toContain("; connect-src ipc: quorvel://app/data/snapshot.json quorvel://app/data/lists.json quorvel://app/data/first.json");
  });

  it.each([
    ['none', page('<script src="/a.js"></script>')],
    ['two', page(`<script>${theme}</script><script>alert(1)</script>`)],
  ])('refuses a page with %s inline scripts', (_name, html) => {
    expect(() => policyFor(html, 'quorvel://app')).toThrow(/exactly one inline script/);
  });
});
