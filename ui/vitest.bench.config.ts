// The page's benchmark (bench/*.run.ts): the built page in Chromium with the fake bridge, as the
// browser suite runs it. Run on request by `npm run bench`; never part of the tests.
import { fileURLToPath, URL } from 'node:url';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  resolve: { alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) } },
  test: {
    include: ['bench/**/*.run.ts'],
    environment: 'node',
    globalSetup: ['bench/global-setup.ts'],
    testTimeout: 600_000,
    hookTimeout: 120_000,
  },
});
