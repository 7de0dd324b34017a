/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

// The companion application's icons travel in the asset table under "icons/" as they are.
function companionIcons(): Plugin {
  const dir = here('./data/icons');
  return {
    name: 'mirabou-companion-icons',
    apply: 'build',
    generateBundle() {
      for (const name of readdirSync(dir)) {
        this.emitFile({ type: 'asset', fileName: `icons/${name}`, source: readFileSync(`${dir}/${name}`) });
      }
    },
  };
}

// The fonts printed into the daily report travel with their licences.
function reportFontLicences(): Plugin {
  const packages = ['nunito-sans', 'caveat', 'lora'];
  return {
    name: 'mirabou-report-font-licences',
    apply: 'build',
    generateBundle() {
      for (const name of packages) {
        const source = readFileSync(here(`./node_modules/@fontsource/${name}/LICENSE`));
        this.emitFile({ type: 'asset', fileName: `fonts/LICENSE-${name}.txt`, source });
      }
    },
  };
}

export default defineConfig(({ command }) => ({
  root: here('./ui'),
  base: '/',
  // The router's package points every bundler at its development build (warnings and checks
  // included); the program ships its production build. Tests keep the development one.
  resolve: command === 'build' ? { alias: { 'react-router': here('./node_modules/react-router/dist/production/index.mjs') } } : {},
  plugins: [react(), tailwindcss(), companionIcons(), reportFontLicences()],
  build: {
    outDir: here('./build/ui-dist'),
    emptyOutDir: true,
    // The window loads nothing from outside: keep every asset a file of the table.
    assetsInlineLimit: 0,
    sourcemap: false,
    chunkSizeWarningLimit: 4096,
    rolldownOptions: {
      treeshake: {
        // The interface's modules do nothing when they load (domains are wired by the boot, never
        // by an import's side effect): a module then comes along only with the names used from
        // it, so the first script holds what the first screen uses and a page's code waits in the
        // page's own script. The texts set themselves up when they load, and the entry runs.
        moduleSideEffects: [
          { test: /\/ui\/app\/i18n\/index\.ts$/, sideEffects: true },
          { test: /\/ui\/main\.tsx$/, sideEffects: true },
          { test: /\/ui\/.+\.tsx?$/, sideEffects: false },
        ],
      },
    },
  },
  test: {
    root: here('.'),
    include: ['ui/**/*.test.{ts,tsx}', 'data/**/*.test.ts'],
    environment: 'node',
    // Tests wait on the host's answers and the screen's state, never on a fixed time: these bounds
    // only end a test that will not pass, and leave room for a machine loaded several times over.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    setupFiles: [here('ui/test/setup.ts')],
  },
}));
