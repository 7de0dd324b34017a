// The linter of the interface, its tests, the benchmarks, the page scripts the host injects and
// the build's own scripts. Rules that need type information are left out: they would cost a
// second full type check beside `tsc --noEmit`.
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default tseslint.config(
  { ignores: ['build/**', 'node_modules/**', 'test-results/**', 'playwright-report/**'] },
  { linterOptions: { reportUnusedDisableDirectives: 'error' } },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    rules: {
      // `const { photo_path: _dropped, ...rest } = row` is how a copy leaves a field out.
      '@typescript-eslint/no-unused-vars': ['error', { ignoreRestSiblings: true }],
    },
  },
  {
    files: ['**/*.{ts,tsx,jsx}'],
    plugins: { 'react-hooks': reactHooks },
    // The two rules of hooks. The plugin's newer compiler-based rules are left out: they reject
    // loading a screen from an effect and reading a "latest value" ref during render, which is
    // how the screens and the kit (`useAction`, `useLoad`) are written on purpose.
    // `useLoad` takes its load and its inputs as an effect does, so its list is checked the same way.
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': ['error', { additionalHooks: '^useLoad$' }],
    },
  },
  {
    files: ['ui/**', 'bench/react_page/**'],
    languageOptions: { globals: globals.browser },
  },
  {
    files: ['e2e/**', 'bench/**', 'scripts/**', 'tests/**', '*.{js,ts,cjs,mjs}', '.dependency-cruiser.cjs'],
    languageOptions: { globals: globals.node },
  },
  {
    // Playwright fixtures: `use` is the fixture's callback, not a React hook, and a fixture that
    // needs no other fixture takes an empty `{}` first.
    files: ['e2e/**/*.ts', 'bench/**/*.ts'],
    rules: {
      'react-hooks/rules-of-hooks': 'off',
      'no-empty-pattern': 'off',
    },
  },
  {
    // The page scripts are classic scripts the host runs one after the other in one page, the
    // common one first: the helpers it declares are the others' globals.
    files: ['host/**/*.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  {
    files: ['host/**/*.js'],
    ignores: ['host/framework/web/scripts/ipc_common.js'],
    languageOptions: { globals: { __mbEncodeCall: 'readonly', __mbDecodeAnswer: 'readonly', __mbInstallIpc: 'readonly' } },
  },
  {
    files: ['host/framework/web/scripts/ipc_common.js'],
    rules: { '@typescript-eslint/no-unused-vars': ['error', { varsIgnorePattern: '^__mb' }] },
  },
);
