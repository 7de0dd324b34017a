// Benchmarks that run interface code (the planner) against the real host, through Vitest like the
// tests; they print ratios and fail nothing.
import { defineConfig } from 'vite';
import base from '../vite.config';

export default defineConfig({
  ...base,
  test: { ...base.test, include: ['bench/**/*.bench.ts'], testTimeout: 600000, hookTimeout: 120000 },
});
