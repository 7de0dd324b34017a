// Benchmarks that run interface code (the planner) against the real host, through Vitest like the
// tests; they print ratios and fail nothing.
import { defineConfig } from 'vite';
import base from '../vite.config';

// The program's configuration depends on the command (build or serve), so it is read for this one.
export default defineConfig(async (env) => {
  const config = await base(env);
  return {
    ...config,
    test: { ...config.test, include: ['bench/**/*.bench.ts'], testTimeout: 600000, hookTimeout: 120000 },
  };
});
