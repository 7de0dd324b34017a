// The page benchmarks: Playwright driving Debian's Chromium through the test bridge, one at a time
// (they time pages against each other in the same run). They print ratios and fail nothing.
import { defineConfig } from '@playwright/test';
import base from '../playwright.config';

export default defineConfig({
  ...base,
  testDir: '.',
  testMatch: '**/*.pwbench.ts',
  timeout: 1_800_000,
  workers: 1,
});
