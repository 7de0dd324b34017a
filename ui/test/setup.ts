// Runs before every test file. Screens tested against the real host wait on the host's answers;
// on a loaded machine these take far longer than Testing Library's one-second default wait, so
// its waits get the same margin as the rest of the suite's host calls.
export {};
if (typeof document !== 'undefined') {
  const { configure } = await import('@testing-library/dom');
  configure({ asyncUtilTimeout: 10_000 });
}

// The interface reads a language's texts when it is chosen; tests switch languages at will, so
// every dictionary is read before they run.
{
  const { LANGUAGES, loadDictionary } = await import('../app/i18n');
  await Promise.all(LANGUAGES.map((lang) => loadDictionary(lang)));
}
// Fixtures write rows as a peer or an older version left them; the tests of the synced-write rule
// turn this off again.
const { _allowFixtureWrites } = await import('../db');
_allowFixtureWrites(true);
// The journal is connected at boot; the repositories' tests run without one.
const { connectWriteJournal } = await import('../sync');
connectWriteJournal();
