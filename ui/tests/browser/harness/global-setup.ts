// Starts the static server over ui/dist once for the browser suite.
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { TestProject } from 'vitest/node';
import { startStaticServer } from './static-server';

declare module 'vitest' {
  export interface ProvidedContext {
    baseUrl: string;
    policy: string;
  }
}

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const dist = fileURLToPath(new URL('../../../dist', import.meta.url));
  if (!existsSync(`${dist}/index.html`)) throw new Error(`no built page in ${dist}: run "npm run build" first`);
  const server = await startStaticServer(dist);
  project.provide('baseUrl', server.url);
  project.provide('policy', server.policy);
  return () => server.close();
}
