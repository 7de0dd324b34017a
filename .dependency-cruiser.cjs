// The interface's layers, from the floor up: ui/host (the bridge), ui/app (kit, texts, theme) and
// ui/db (the database), the domains (children, catalogue, sync, …), and ui/shell (boot, routes,
// frame) on top. Imports run downward only, and a folder reaches into another only through its
// index.ts, so a module's inside can change without its users noticing.
/** @type {import('dependency-cruiser').IConfiguration} */
module.exports = {
  forbidden: [
    {
      name: 'host-is-the-floor',
      comment: 'ui/host is the only way to the host and depends on nothing of the interface.',
      severity: 'error',
      from: { path: '^ui/host/' },
      to: { path: '^ui/(?!(host|test)/)' },
    },
    {
      name: 'app-rests-on-host',
      comment: 'The kit, texts and theme serve every module; they may use the host and nothing above.',
      severity: 'error',
      from: { path: '^ui/app/' },
      to: { path: '^ui/(?!(app|host|test)/)' },
    },
    {
      name: 'db-rests-on-host',
      comment: 'The database module is used by the domains; it knows nothing of them or of the shell.',
      severity: 'error',
      from: { path: '^ui/db/' },
      to: { path: '^ui/(?!(db|host|test)/)' },
    },
    {
      name: 'shell-is-the-top',
      comment:
        'Only the entry module imports the shell. Tests are let through: a test may check its module ' +
        'against the route table the shell serves.',
      severity: 'error',
      from: { path: '^ui/', pathNot: ['^ui/shell/', '^ui/main\\.tsx$', '\\.test\\.tsx?$'] },
      to: { path: '^ui/shell/' },
    },
    {
      name: 'test-support-only-in-tests',
      comment: 'The test bridge and the fakes never end up in the program.',
      severity: 'error',
      from: { path: '^ui/', pathNot: ['^ui/test/', '\\.test\\.tsx?$'] },
      to: { path: '^ui/test/' },
    },
    {
      name: 'through-the-index',
      comment: 'A folder uses another only through its index.ts.',
      severity: 'error',
      from: { path: '^ui/([^/]+)/' },
      to: { path: '^ui/', pathNot: ['^ui/$1/', '/index\\.tsx?$', '^ui/test/'] },
    },
  ],
  options: {
    includeOnly: '^ui/',
    doNotFollow: { path: 'node_modules' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: { extensions: ['.ts', '.tsx', '.js', '.mjs', '.json'] },
  },
};
