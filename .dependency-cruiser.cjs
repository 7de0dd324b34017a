// The interface's floors, lowest first. A folder imports only from floors below it, and never
// sideways in a loop:
//   1. ui/host (the bridge), ui/app (kit, texts, theme, dates and ages), ui/db (the database);
//   2. modules many domains use: ui/photos (storage, addresses, camera), catalogue, email, ai,
//      sync (journal, cloud, pairing), backup, exportFolder (where the PDF files go), and help and
//      updates, which rest on floor 1 only and serve the shell;
//   3. the records: children, material, day, profile, ratings (ratings, evaluations and the
//      preferences they show), momentPhotos (the photos of the moment and their report copies);
//   4. planning;
//   5. today (the day's screen) and reports (the daily report: record, dialog, PDF, history);
//   6. the settings pages (wizard, profile, export folder, reset);
//   7. ui/shell (boot, routes, frame) composes the pages: a page that shows another domain's panel
//      receives it from its route, and the boot wires what lower floors need from higher ones.
// A piece two folders of one floor need moves down a floor. A folder reaches into another only
// through its index.ts, so a module's inside can change without its users noticing. Tests may
// reach up (nothing imports a test, so it closes no loop); the test support never ends up in the
// program. A folder may also offer a second face, its testing.ts, with names only tests and the
// benchmarks use. Every folder under ui/ is on a floor or is the test support (ui/test): a new folder
// has to be placed on a floor before anything may import it or be imported by it.
const FLOORS = [
  ['host', 'app', 'db'],
  ['photos', 'catalogue', 'email', 'ai', 'sync', 'backup', 'exportFolder', 'help', 'updates'],
  ['children', 'material', 'day', 'profile', 'ratings', 'momentPhotos'],
  ['planning'],
  ['today', 'reports'],
  ['settings'],
  ['shell'],
];
const TESTS = '\\.test\\.tsx?$';
/** Any module outside the floors' folders, the test support and the entry module. */
const OFF_THE_FLOORS = `^ui/(?!(${[...FLOORS.flat(), 'test'].join('|')})/|main\\.tsx$)`;

/** The folders of one floor, as a path pattern. */
const floor = (n) => `^ui/(${FLOORS[n - 1].join('|')})/`;
/** Every folder above a floor, as a path pattern. */
const above = (n) => `^ui/(${FLOORS.slice(n).flat().join('|')})/`;

/** The row that keeps a floor's program code from importing any floor above it. */
function staysBelow(n, name, comment) {
  return { name, comment, severity: 'error', from: { path: floor(n), pathNot: TESTS }, to: { path: above(n) } };
}

/**
 * The rows that keep every folder on a floor: a module off the floors may import nothing and be
 * imported by nothing (else it would carry imports upward unchecked), and may not sit there unused.
 */
function onAFloor() {
  const name = 'every-folder-on-a-floor';
  const comment = 'Every folder under ui/ is on a floor (or is ui/test): add a new folder to a floor in FLOORS.';
  return [
    { name, comment, severity: 'error', from: { path: OFF_THE_FLOORS }, to: {} },
    { name, comment, severity: 'error', from: {}, to: { path: OFF_THE_FLOORS } },
    { name, comment, severity: 'error', from: { path: OFF_THE_FLOORS, orphan: true }, to: {} },
  ];
}

/** @type {import('dependency-cruiser').IConfiguration} */
module.exports = {
  forbidden: [
    ...onAFloor(),
    {
      name: 'no-circular',
      comment: 'Modules import one another in one direction: a loop, within a folder or across floors, is an error.',
      severity: 'error',
      from: {},
      to: { circular: true },
    },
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
    staysBelow(2, 'low-modules-below-the-records', 'Photos, catalogue, e-mail, AI, sync, backup, the export folder, help and updates serve the records and everything above.'),
    staysBelow(3, 'records-below-planning', 'Children, material, day, profile, ratings and the photos of the moment know nothing of the planner, the day\'s view, the reports or the settings pages.'),
    staysBelow(4, 'planning-below-today', 'The planner knows nothing of the day\'s view, the daily reports or the settings pages.'),
    staysBelow(5, 'today-below-settings', 'The day\'s view and the daily reports know nothing of the settings pages.'),
    staysBelow(6, 'settings-below-the-shell', 'The settings pages are composed by the shell and import nothing of it.'),
    {
      name: 'sync-through-its-own-index',
      comment: 'The journal, the cloud and the pairing are parts of sync: other folders use them through ui/sync/index.ts.',
      severity: 'error',
      from: { path: '^ui/', pathNot: '^ui/sync/' },
      to: { path: '^ui/sync/[^/]+/' },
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
      name: 'testing-face-only-in-tests',
      comment: 'A folder\'s testing.ts offers names for tests and benchmarks only; the program never imports it.',
      severity: 'error',
      from: { path: '^ui/', pathNot: ['^ui/test/', TESTS] },
      to: { path: '^ui/[^/]+/testing\\.ts$' },
    },
    {
      name: 'through-the-index',
      comment: 'A folder uses another only through its index.ts (a test also through its testing.ts).',
      severity: 'error',
      from: { path: '^ui/([^/]+)/' },
      to: { path: '^ui/', pathNot: ['^ui/$1/', '/index\\.tsx?$', '^ui/[^/]+/testing\\.ts$', '^ui/test/'] },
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
