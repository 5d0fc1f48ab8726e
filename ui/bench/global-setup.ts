// Starts the static server over the built page for the bench: ui/dist, or QUORVEL_BENCH_DIST (a
// build of its own, e.g. one with readable names for profiles).
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { TestProject } from 'vitest/node';
import { startStaticServer } from '../tests/browser/harness/static-server';

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const dist = process.env.QUORVEL_BENCH_DIST ?? fileURLToPath(new URL('../dist', import.meta.url));
  if (!existsSync(`${dist}/index.html`)) throw new Error(`no built page in ${dist}: run "npm run build" first`);
  const server = await startStaticServer(dist);
  project.provide('baseUrl', server.url);
  project.provide('policy', server.policy);
  return () => server.close();
}
