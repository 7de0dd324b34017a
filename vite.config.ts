/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

export default defineConfig({
  root: here('./ui'),
  base: '/',
  plugins: [react()],
  build: {
    outDir: here('./build/ui-dist'),
    emptyOutDir: true,
    // The window loads nothing from outside: keep every asset a file of the table.
    assetsInlineLimit: 0,
    sourcemap: false,
  },
  test: {
    root: here('.'),
    include: ['ui/**/*.test.{ts,tsx}', 'data/**/*.test.ts'],
    environment: 'node',
    testTimeout: 20000,
  },
});
