// Serves the built page (ui/dist) on 127.0.0.1 the way the program does: the right MIME types and
// the program's content security policy, whose script hash allows the one inline script.
import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';
import { FIRST_PART_PATH } from '../../../src/bridge/first-part';
import { LISTS_PATH } from '../../../src/bridge/lists-read';
import { SNAPSHOT_PATH } from '../../../src/bridge/snapshot-read';

/**
 * The program's policy for pages of `origin`, before the inline script's hash is added: the one
 * connections allowed are the reads of the snapshot, whole, without its tasks or with the first
 * screen's alone.
 */
export function programPolicy(origin: string): string {
  return `default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src ipc: ${origin}${SNAPSHOT_PATH} ${origin}${LISTS_PATH} ${origin}${FIRST_PART_PATH}`;
}

const MIME: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
};

/** The texts of the inline scripts of a page (script elements without a src). */
export function inlineScripts(html: string): string[] {
  const scripts: string[] = [];
  for (const match of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi)) {
    if (!/\bsrc\s*=/i.test(match[1]!)) scripts.push(match[2]!);
  }
  return scripts;
}

/** The policy with the hash source of the page's one inline script; any other count is an error. */
export function policyFor(html: string, origin: string): string {
  const scripts = inlineScripts(html);
  if (scripts.length !== 1) throw new Error(`index.html must hold exactly one inline script, it holds ${scripts.length}`);
  const hash = createHash('sha256').update(scripts[0]!, 'utf8').digest('base64');
  return `${programPolicy(origin)}; script-src 'self' 'sha256-${hash}'`;
}

export interface StaticServer {
  url: string;
  policy: string;
  close(): Promise<void>;
}

export async function startStaticServer(root: string): Promise<StaticServer> {
  const html = await readFile(join(root, 'index.html'), 'utf8');
  let policy = '';
  const server: Server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://localhost').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    const type = MIME[extname(file)];
    if (request.method !== 'GET' || !file.startsWith(root + sep) || !type) {
      response.writeHead(404).end();
      return;
    }
    readFile(file).then(
      (body) => {
        response.writeHead(200, { 'Content-Type': type, 'Content-Security-Policy': policy, 'Cache-Control': 'no-store' });
        response.end(body);
      },
      () => response.writeHead(404).end(),
    );
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  if (address === null || typeof address === 'string') throw new Error('the static server has no port');
  const url = `http://127.0.0.1:${address.port}`;
  try {
    policy = policyFor(html, url);
  } catch (error) {
    server.close();
    throw error;
  }
  return {
    url,
    policy,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
