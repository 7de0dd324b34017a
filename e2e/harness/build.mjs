// Builds a test harness (e2e/harness/<name>.tsx) into one self-contained script, in memory.
import react from '@vitejs/plugin-react';
import { build } from 'vite';
import { fileURLToPath } from 'node:url';

export async function buildHarness(name) {
  const entry = fileURLToPath(new URL(`./${name}.tsx`, import.meta.url));
  const result = await build({
    configFile: false,
    logLevel: 'warn',
    plugins: [react()],
    // One script has no module address; libraries that name their bundled files after it get a
    // fixed one (the files themselves travel inside the script).
    define: { 'process.env.NODE_ENV': '"production"', 'import.meta.url': '"http://harness.invalid/harness.js"' },
    build: {
      write: false,
      minify: false,
      lib: { entry, formats: ['iife'], name: 'mbHarness' },
    },
  });
  const outputs = Array.isArray(result) ? result : [result];
  const chunk = outputs.flatMap((o) => o.output).find((o) => o.type === 'chunk');
  return chunk.code;
}
