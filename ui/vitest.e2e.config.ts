// Browser tests: Debian's Chromium driven by playwright-core against `valmora --serve`.
// Files run one after another; each starts its own program with a fresh data folder.
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['e2e/**/*.e2e.ts'],
    environment: 'node',
    pool: 'forks',
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // A poll waits as long as the page's own waits may take on a loaded machine (two cores, the
    // window's tests beside it), not vitest's one second.
    expect: { poll: { timeout: 10_000 } },
    env: { TZ: 'America/Sao_Paulo' },
  },
});
