// Two suites: "unit" (pure logic, run once per time zone by the npm scripts) and "browser"
// (the built page in Chromium under the program's policy, with a fake bridge).
import { fileURLToPath, URL } from 'node:url';
import { defineConfig } from 'vitest/config';

const alias = { '@': fileURLToPath(new URL('./src', import.meta.url)) };
const browserWorkers = Math.max(1, Number.parseInt(process.env.QUORVEL_BROWSER_WORKERS ?? '1', 10) || 1);

export default defineConfig({
  test: {
    passWithNoTests: true,
    projects: [
      {
        resolve: { alias },
        test: {
          name: 'unit',
          include: ['src/**/*.test.{ts,tsx}', 'tests/unit/**/*.test.ts'],
          environment: 'node',
          // A guard against a hang, not a measure of speed: on a busy machine a test that builds the
          // page script or runs random sequences takes many times what it takes on an idle one.
          testTimeout: 60_000,
        },
      },
      {
        resolve: { alias },
        test: {
          name: 'browser',
          include: ['tests/browser/**/*.test.ts'],
          environment: 'node',
          globalSetup: ['tests/browser/harness/global-setup.ts'],
          testTimeout: 120_000,
          hookTimeout: 120_000,
          // A page under a busy machine can take seconds to load and answer; a wait's deadline is
          // how long a user would still wait, not how long an idle machine takes.
          expect: { poll: { timeout: 15_000 } },
          // One Chromium per test file. Files run QUORVEL_BROWSER_WORKERS at a time (one unless
          // said): CTest sets it from the cores it gives this suite, so the machine stays calm.
          fileParallelism: browserWorkers > 1,
          maxWorkers: browserWorkers,
        },
      },
    ],
  },
});
