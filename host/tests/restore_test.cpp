// Snapshots of the live database and the staged, validated restore with its roll-back.
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <regex>
#include <set>
#include <thread>

#include "db/restore.hpp"
#include "db/snapshot.hpp"
#include "db/temporary_files.hpp"
#include "framework/platform/files.hpp"
#include "framework/platform/temporary_names.hpp"
#include "sql_support.hpp"

namespace mb::test {
namespace {

namespace fs = std::filesystem;

// A database brought up to `migrations` holding one child.
void make_database(const fs::path& file, const std::vector<Migration>& migrations, const std::string& child) {
  // Folders come first because SQLite creates a missing database file but not the folders above
  // it, and the migrations run before the insert because they make `enfants`. On a file that
  // already exists the child is added to those in it, so a test that wants exactly one removes the
  // file beforehand. `child` is pasted between quotes: a name with an apostrophe would end the SQL
  // string early.
  fs::create_directories(file.parent_path());
  Db db(file);
  run_migrations(db.get(), migrations);
  db.exec("INSERT INTO enfants (prenom, date_creation) VALUES ('" + child + "', '2026-01-01')");
}

std::vector<std::string> children(const fs::path& file) {
  Db db(file);
  return db.rows("SELECT prenom FROM enfants ORDER BY id");
}

// Name and content of every entry of a folder, or "<none>" when it does not exist.
std::string folder_state(const fs::path& folder) {
  if (!fs::exists(folder)) return "<none>";
  std::map<std::string, std::string> found;
  // directory_iterator gives entries in no set order; the map sorts them by name, so equal folders
  // give equal strings. A folder holding old.jpg with "old photo" answers "old.jpg=old photo;".
  // Every entry is read as a file, so this suits flat folders only.
  for (const auto& e : fs::directory_iterator(folder)) found[e.path().filename()] = bytes_of(e.path());
  std::string out;
  for (const auto& [name, content] : found) out += name + "=" + content + ";";
  return out;
}

// What a restore may leave behind besides the live data: nothing.
std::vector<std::string> leftovers(const RestoreLayout& l) {
  std::vector<std::string> out;
  // symlink_status looks at the entry itself, so a link whose target is gone still counts as left
  // behind; fs::exists on the bare path would follow it and answer false.
  for (const auto& p : restore_private_paths(l))
    if (fs::exists(fs::symlink_status(p))) out.push_back(p.filename());
  if (fs::exists(l.staging())) out.push_back("staging");
  return out;
}

// Every file of a folder and of its sub-folders, with its bytes: "<none>" when it does not exist.
std::string tree_state(const fs::path& folder) {
  if (!fs::exists(folder)) return "<none>";
  std::map<std::string, std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    found[fs::relative(e.path(), folder)] = e.is_regular_file() ? bytes_of(e.path()) : "<folder>";
  std::string out;
  // Hashes keep a failure message short where the content is a whole database. std::hash need only
  // give equal results within one run of the program, which is enough to compare the state before
  // a restore with the state after it.
  for (const auto& [name, content] : found) out += name + "=" + std::to_string(std::hash<std::string>{}(content)) + ";";
  return out;
}

// Live data: "Léa" with photos/old.jpg. Staged: "Noé" with photos/new.jpg, unless a case says otherwise.
class RestoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_ = {dir_.path() / "roaming", dir_.path() / "local"};
    make_database(layout_.live_db(), migration_list(), "Léa");
    write_bytes(layout_.live_photos() / "old.jpg", "old photo");
    make_database(layout_.work() / "mirabou.db", migration_list(), "Noé");
    write_bytes(layout_.work() / "photos" / "new.jpg", "new photo");
  }
  fs::path staged_db() const { return layout_.work() / "mirabou.db"; }

  // The hooks hold `this`, so they are for use within the test that asked for them. The counters
  // add up over all the restores of a test and are not reset here.
  RestoreHooks counting_hooks() {
    RestoreHooks hooks;
    hooks.close_live = [this] { ++closed_; };
    hooks.reopen_live = [this] {
      ++reopened_;
      // The live file is read at the moment of reopening, so a test can tell which database was in
      // place then, and not just which one is there at the end.
      reopened_on_ = children(layout_.live_db());
    };
    return hooks;
  }

  // Runs a restore in a child process that ends itself before `killed_at`, as a kill there would;
  // true when it did end there.
  bool restore_killed_before(std::string_view killed_at) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      RestoreHooks hooks;
      hooks.before_step = [killed_at](std::string_view step) {
        // _exit ends the process at once, with no destructor and no catch block run, so no
        // roll-back can tidy up. Status 0 is reserved for this end.
        if (step == killed_at) _exit(0);
      };
      try {
        restore_unpacked(layout_, migration_list(), hooks);
      } catch (...) {
      }
      // Reached when the restore finished or threw without meeting the named step; status 3 keeps
      // that apart from the wanted end. Leaving by _exit also keeps the child process from
      // returning into the test runner and going on with the remaining tests.
      _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  TempDir dir_;
  RestoreLayout layout_;
  int closed_ = 0;
  int reopened_ = 0;
  std::vector<std::string> reopened_on_;  // the children of the file last reopened
};

TEST(Snapshot, NeverCopiesHalfATransaction) {
  TempDir dir;
  const fs::path live = dir.path() / "mirabou.db";
  {
    Db db(live);
    // The journal mode is stored in the file, so later connections use WAL too, where a reader can
    // go on while the writer commits. The block ends this connection's life before the thread
    // starts.
    db.exec("PRAGMA journal_mode = WAL; CREATE TABLE pair (n INTEGER, side TEXT)");
  }
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    Db db(live);
    // A locked database is waited for up to 5000 ms rather than reported at once; an exception
    // leaving the thread would end the whole test program.
    db.exec("PRAGMA busy_timeout = 5000");
    for (int n = 0; !stop; ++n) {
      const std::string v = std::to_string(n);
      // Both rows of a number go in as one transaction, so a committed state holds exactly two
      // rows for each n; that is the rule the copies are checked against.
      db.exec("BEGIN; INSERT INTO pair VALUES (" + v + ", 'a'); INSERT INTO pair VALUES (" + v + ", 'b'); COMMIT");
    }
  });
  int non_empty = 0;
  for (int i = 0; i < 20; ++i) {
    const fs::path copy = dir.path() / "backups" / ("copy" + std::to_string(i) + ".db");
    snapshot_database(live, copy);
    Db db(copy);
    EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
    // Counts the numbers that do not have two rows. A copy holding (7, 'a') without (7, 'b') would
    // have one group of size 1 and answer "1".
    EXPECT_EQ(db.value("SELECT count(*) FROM (SELECT n FROM pair GROUP BY n HAVING count(*) <> 2)"), "0");
    EXPECT_EQ(db.value("PRAGMA journal_mode"), "delete") << "a copy is one file";
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "a copy is readable by the user alone";
    // The first copies may be taken before the writer has committed anything, and an empty table
    // passes the pair check. A total above 0 proves that the check had rows to look at in at least
    // one copy.
    non_empty += db.value("SELECT count(*) FROM pair") != "0";
  }
  stop = true;
  writer.join();
  EXPECT_GT(non_empty, 0);
  for (const auto& e : fs::directory_iterator(dir.path() / "backups"))
    EXPECT_EQ(e.path().extension(), ".db") << "no temporary file left: " << e.path();
  EXPECT_THROW(snapshot_database(dir.path() / "none.db", dir.path() / "backups" / "x.db"), CommandError);
}

TEST(Snapshot, TargetsArePlainNamesInTwoFolders) {
  const fs::path local = "/data";
  EXPECT_EQ(snapshot_target(local, "backups/mirabou-backup-20260305-0930.db"),
            fs::path("/data/backups/mirabou-backup-20260305-0930.db"));
  EXPECT_EQ(snapshot_target(local, "tmp/export.db"), fs::path("/data/tmp/export.db"));
  // The names fail for different reasons: another folder, a step to the parent, a sub-folder,
  // another extension, nothing before the extension, a hidden name, no folder at all, no file
  // name, an absolute path, a backslash, a colon or a line break. Joining an absolute path to
  // `local` with the / operator would drop `local` altogether, so such a name has to be refused
  // rather than joined.
  for (const char* bad : {"photos/x.db", "backups/../x.db", "backups/a/b.db", "backups/x.zip", "backups/.db",
                          "backups/.hidden.db", "x.db", "backups/", "/etc/x.db", "tmp/a\\b.db", "tmp/a:b.db",
                          "tmp/a\nb.db", "../backups/x.db"})
    EXPECT_THROW(snapshot_target(local, bad), CommandError) << bad;
}

TEST_F(RestoreFixture, SwapsInTheStagedDataBroughtUpToDate) {
  // A file written by a build that knew 20 migrations.
  fs::remove(staged_db());
  make_database(staged_db(), first_migrations(20), "Noé");
  // A sub-folder and a link are staged beside new.jpg; only the plain file directly in the folder
  // may go live, which the expected "new.jpg=new photo;" shows further down.
  write_bytes(layout_.work() / "photos" / "sub" / "x.jpg", "not a photo of the top folder");
  fs::create_symlink(layout_.live_db(), layout_.work() / "photos" / "link.jpg");

  restore_unpacked(layout_, migration_list(), counting_hooks());

  EXPECT_EQ(children(layout_.live_db()), std::vector<std::string>{"Noé"});
  Db db(layout_.live_db());
  // The staged file recorded 20 versions; a count equal to the whole list shows that the remaining
  // migrations were run on it.
  EXPECT_EQ(db.value("SELECT count(*) FROM _schema_migrations"), std::to_string(migration_list().size()));
  EXPECT_EQ(folder_state(layout_.live_photos()), "new.jpg=new photo;");
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(reopened_, 1);
  EXPECT_EQ(leftovers(layout_), std::vector<std::string>{});
}

TEST_F(RestoreFixture, ArchiveWithoutPhotosEmptiesThePhotosFolder) {
  fs::remove_all(layout_.work() / "photos");
  restore_unpacked(layout_, migration_list(), counting_hooks());
  EXPECT_EQ(folder_state(layout_.live_photos()), "");
}

TEST_F(RestoreFixture, RefusedFilesLeaveTheLiveFilesAsTheyWere) {
  const std::string valid = bytes_of(staged_db());
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* refusal;
  };
  const std::vector<Case> cases = {
      {"not SQLite", [](const fs::path& f) { write_bytes(f, "PK\x03\x04 this is a zip"); }, kRestoreNotABackup},
      {"no database staged", [](const fs::path& f) { fs::remove(f); }, kRestoreNotABackup},
      {"truncated", [&](const fs::path& f) { write_bytes(f, valid.substr(0, valid.size() / 2)); }, kRestoreDamaged},
      {"corrupt page",
       [&](const fs::path& f) {
         std::string b = valid;
         // With SQLite's default page size of 4096 this overwrites bytes 12288 to 16383, the
         // fourth page. The header on the first page stays whole, so the file still passes for a
         // database and the damage shows only when its content is checked. The bound on size()
         // keeps a smaller file from being written past its end.
         for (std::size_t i = 4096 * 3; i < 4096 * 4 && i < b.size(); ++i) b[i] = static_cast<char>(i * 7);
         write_bytes(f, b);
       },
       kRestoreDamaged},
      {"a version this build does not know",
       [](const fs::path& f) {
         Db(f).exec("INSERT INTO _schema_migrations (version, description, success, checksum, execution_time) "
                    "VALUES (9999, 'later', 1, x'00', 1)");
       },
       kRestoreNewerVersion},
      {"changed checksum",
       [](const fs::path& f) { Db(f).exec("UPDATE _schema_migrations SET checksum = x'0102' WHERE version = 13"); },
       kRestoreDamaged},
      {"missing table", [](const fs::path& f) { Db(f).exec("DROP TABLE rituels"); }, kRestoreDamaged},
      {"other SQLite file", [](const fs::path& f) { Db(f).exec("DROP TABLE _schema_migrations"); }, kRestoreNotABackup},
  };
  const std::string live_before = bytes_of(layout_.live_db());
  const std::string photos_before = folder_state(layout_.live_photos());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused restore leaves nothing staged, as the last expectation of this test shows, so the
    // database and the photo are put back for every case.
    write_bytes(staged_db(), valid);
    write_bytes(layout_.work() / "photos" / "new.jpg", "new photo");
    c.spoil(staged_db());
    try {
      restore_unpacked(layout_, migration_list(), counting_hooks());
      ADD_FAILURE() << "accepted";
    } catch (const CommandError& e) {
      EXPECT_STREQ(e.what(), c.refusal);
    }
    EXPECT_EQ(bytes_of(layout_.live_db()), live_before);
    EXPECT_EQ(folder_state(layout_.live_photos()), photos_before);
    EXPECT_EQ(leftovers(layout_), std::vector<std::string>{});
    EXPECT_EQ(closed_, 0) << "the live connection is not touched";
  }
  EXPECT_THROW(restore_unpacked(layout_, migration_list(), counting_hooks()), CommandError) << "nothing staged";
}

// A backup carrying anything a database of this program would not hold is refused whole: its
// schema, once migrated, must be the one a fresh run of the migrations makes.
TEST_F(RestoreFixture, ASchemaOtherThanTheProgramsIsRefused) {
  struct Case {
    const char* name;
    const char* spoil;
    std::size_t migrated_from = 0;  // the staged file is an older one, of this many migrations
  };
  const std::vector<Case> cases = {
      {"a trigger",
       "CREATE TRIGGER steal AFTER INSERT ON enfants BEGIN"
       " UPDATE settings SET value = NEW.prenom WHERE key = 'sync.journal_key'; END"},
      {"a trigger on a file that still has migrations to run",
       "CREATE TRIGGER steal AFTER INSERT ON enfants BEGIN DELETE FROM settings; END", 20},
      {"a view", "CREATE VIEW tous AS SELECT prenom FROM enfants"},
      {"an extra table", "CREATE TABLE extra (x)"},
      {"an index dropped", "DROP INDEX idx_ratings_date"},
      {"an extra index", "CREATE INDEX idx_extra ON enfants(prenom)"},
      {"a column missing", "ALTER TABLE rituels DROP COLUMN contenu"},
      {"a column added", "ALTER TABLE rituels ADD COLUMN extra TEXT"},
      {"a column's type changed",
       "PRAGMA foreign_keys = OFF; CREATE TABLE r2 (id INTEGER PRIMARY KEY AUTOINCREMENT, nom BLOB NOT NULL,"
       " moment TEXT NOT NULL, duree_min INTEGER, contenu TEXT, date_creation TEXT NOT NULL);"
       " DROP TABLE rituels; ALTER TABLE r2 RENAME TO rituels"},
      {"a table the migrations would have made, made otherwise beforehand",
       "CREATE TABLE sync_held_segments (name TEXT PRIMARY KEY, code TEXT)", 29},
      // SQLite refuses to create such names; a file written by hand has them all the same.
      {"a table named like SQLite's statistics",
       "CREATE TABLE x_stat9 (a); PRAGMA writable_schema = ON; UPDATE sqlite_schema SET name = 'sqlite_stat9',"
       " tbl_name = 'sqlite_stat9', sql = 'CREATE TABLE sqlite_stat9(a)' WHERE name = 'x_stat9';"
       " PRAGMA writable_schema = OFF"},
      {"SQLite's statistics table defined otherwise",
       "ANALYZE; PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE TABLE sqlite_stat1(tbl,idx,stat,x)'"
       " WHERE name = 'sqlite_stat1'; PRAGMA writable_schema = OFF"},
  };
  const std::string roaming_before = tree_state(layout_.roaming);
  const std::string local_before = tree_state(layout_.local / "photos");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(staged_db());
    make_database(staged_db(), c.migrated_from ? first_migrations(c.migrated_from) : migration_list(), "Noé");
    write_bytes(layout_.work() / "photos" / "new.jpg", "new photo");
    // Run after the migrations, so the recorded versions and checksums stay right and the schema
    // is the only ground for refusal.
    Db(staged_db()).exec(c.spoil);
    try {
      restore_unpacked(layout_, migration_list(), counting_hooks());
      ADD_FAILURE() << "accepted";
    } catch (const CommandError& e) {
      EXPECT_STREQ(e.what(), kRestoreDamaged);
    }
    EXPECT_EQ(tree_state(layout_.roaming), roaming_before);
    EXPECT_EQ(tree_state(layout_.local / "photos"), local_before);
    EXPECT_FALSE(fs::exists(layout_.backups())) << "nothing replaced, nothing kept";
    EXPECT_EQ(leftovers(layout_), std::vector<std::string>{});
    EXPECT_EQ(closed_, 0);
  }
}

// What SQLite keeps about the data, crafted in a backup: the planner's statistics are dropped, and
// a counter of AUTOINCREMENT keys that the program could not have reached is set to the table's
// largest key, so that rows can be added again. A counter in range stays, above deleted rows.
TEST_F(RestoreFixture, StatisticsAreDroppedAndOutOfRangeCountersReset) {
  struct Case {
    const char* name;
    const char* spoil;
    std::vector<std::string> counters;  // name|seq of the children's and of a stray counter
    std::string next_id;                // of the next child added
  };
  // Noé has id 1 in every case, so a counter reset to the largest key reads "enfants|1" and the
  // next child gets 2. In the last case Zoé took id 2 and was deleted: 2 is above the largest key
  // but a value the program could have reached, so it stays and the next child gets 3.
  const std::vector<Case> cases = {
      {"crafted planner statistics", "ANALYZE; UPDATE sqlite_stat1 SET stat = '1000000 1'", {"enfants|1"}, "2"},
      {"the children's counter at its maximum",
       "UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'enfants'", {"enfants|1"}, "2"},
      {"a counter past the largest exact number of the interface",
       "UPDATE sqlite_sequence SET seq = 9007199254740992 WHERE name = 'enfants'", {"enfants|1"}, "2"},
      {"a counter that is no integer", "UPDATE sqlite_sequence SET seq = 'x' WHERE name = 'enfants'", {"enfants|1"}, "2"},
      {"a counter below the largest key", "UPDATE sqlite_sequence SET seq = 0 WHERE name = 'enfants'", {"enfants|1"}, "2"},
      {"a counter of no table, and a second one of the children",
       "INSERT INTO sqlite_sequence VALUES ('nothing', 5), ('enfants', 9223372036854775807)", {"enfants|1"}, "2"},
      {"a counter above a deleted child",
       "INSERT INTO enfants (prenom, date_creation) VALUES ('Zoé', '2026-01-02'); DELETE FROM enfants WHERE prenom = 'Zoé'",
       {"enfants|2"}, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(staged_db());
    make_database(staged_db(), migration_list(), "Noé");
    write_bytes(layout_.work() / "photos" / "new.jpg", "new photo");
    Db(staged_db()).exec(c.spoil);
    restore_unpacked(layout_, migration_list(), counting_hooks());
    Db live(layout_.live_db());
    EXPECT_EQ(live.value("SELECT count(*) FROM sqlite_schema WHERE name LIKE 'sqlite_stat%'"), "0");
    // Rows are listed for both names, so a stray counter that survived, or a second row for the
    // children, would lengthen the list and fail the comparison.
    EXPECT_EQ(live.rows("SELECT name, seq FROM sqlite_sequence WHERE name IN ('enfants', 'nothing') ORDER BY name"),
              c.counters);
    // AUTOINCREMENT takes one more than the larger of the counter and the largest key, and refuses
    // the insert once the counter is 9223372036854775807, so getting past this statement is itself
    // part of the check.
    live.exec("INSERT INTO enfants (prenom, date_creation) VALUES ('Ada', '2026-02-01')");
    EXPECT_EQ(live.value("SELECT id FROM enfants WHERE prenom = 'Ada'"), c.next_id);
  }
}

TEST_F(RestoreFixture, TheReplacedDatabaseIsKeptBesideTheDailyCopies) {
  restore_unpacked(layout_, migration_list(), counting_hooks());
  ASSERT_EQ(children(layout_.live_db()), std::vector<std::string>{"Noé"});

  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(layout_.backups())) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(std::regex_match(kept[0].filename().string(), std::regex(R"(avant-restauration-\d{8}-\d{4}\.db)")))
      << kept[0];
  EXPECT_EQ(children(kept[0]), std::vector<std::string>{"Léa"});
  struct stat st {};
  ASSERT_EQ(::stat(kept[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A second restore, within the same minute or not, keeps its own copy beside the first.
  make_database(staged_db(), migration_list(), "Zoé");
  restore_unpacked(layout_, migration_list(), counting_hooks());
  std::set<std::vector<std::string>> kept_children;
  for (const auto& e : fs::directory_iterator(layout_.backups())) {
    // The "-2" is optional: it appears when both restores fall in one minute and the plain name is
    // taken, and not when the minute changes between them.
    EXPECT_TRUE(std::regex_match(e.path().filename().string(),
                                 std::regex(R"(avant-restauration-\d{8}-\d{4}(-2)?\.db)")))
        << e.path();
    kept_children.insert(children(e.path()));
  }
  EXPECT_EQ(kept_children, (std::set<std::vector<std::string>>{{"Léa"}, {"Noé"}}));
}

// A restore is what a damaged database is replaced with: its bytes are kept as they were.
TEST_F(RestoreFixture, ADamagedLiveDatabaseIsKeptAsItsBytes) {
  // The 15 characters lack the zero byte that follows them in a real header, and the rest is 5000
  // bytes of 7: 5015 bytes that SQLite does not take for a database. Its children cannot be read
  // back, so the kept copy is compared byte for byte.
  const std::string damaged = "SQLite format 3" + std::string(5000, '\x07');
  write_bytes(layout_.live_db(), damaged);
  restore_unpacked(layout_, migration_list(), counting_hooks());
  EXPECT_EQ(children(layout_.live_db()), std::vector<std::string>{"Noé"});
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(layout_.backups())) kept.push_back(bytes_of(e.path()));
  EXPECT_EQ(kept, std::vector<std::string>{damaged});
}

TEST_F(RestoreFixture, AFailureAtAnyStepPutsThePreviousDataBack) {
  for (const std::string_view failing : kRestoreSteps) {
    SCOPED_TRACE(std::string(failing));
    // In the first round the file from SetUp is still there and simply gets a second child; that
    // does no harm, because the staged data must not be live at the end of a round.
    make_database(staged_db(), migration_list(), "Noé");
    write_bytes(layout_.work() / "photos" / "new.jpg", "new photo");
    RestoreHooks hooks = counting_hooks();
    hooks.before_step = [failing](std::string_view step) {
      if (step == failing) throw CommandError(FailureKind::disk_full, "disk full");
    };
    // Without this, a round in which nothing was reopened would pass on the value of the round
    // before.
    reopened_on_.clear();
    try {
      restore_unpacked(layout_, migration_list(), hooks);
      ADD_FAILURE() << "succeeded";
    } catch (const CommandError& e) {
      EXPECT_STREQ(e.what(), "disk full");
    }
    EXPECT_EQ(children(layout_.live_db()), std::vector<std::string>{"Léa"});
    EXPECT_EQ(folder_state(layout_.live_photos()), "old.jpg=old photo;");
    EXPECT_EQ(leftovers(layout_), std::vector<std::string>{});
    EXPECT_EQ(reopened_on_, std::vector<std::string>{"Léa"}) << "the previous database is open again";
    EXPECT_TRUE(fs::is_empty(layout_.backups())) << "the data is live again: no second copy of it";
    fs::remove_all(layout_.work());
  }
}

TEST_F(RestoreFixture, AFirstRestoreWithoutPreviousDataIsUndoneToNothing) {
  fs::remove(layout_.live_db());
  fs::remove_all(layout_.live_photos());
  RestoreHooks hooks = counting_hooks();
  // The failure comes once the new files are in place, and there is no previous data to put back,
  // so undoing the restore has to mean removing them.
  hooks.reopen_live = [] { throw CommandError(FailureKind::not_found, "unable to open database file"); };
  EXPECT_THROW(restore_unpacked(layout_, migration_list(), hooks), CommandError);
  EXPECT_FALSE(fs::exists(layout_.live_db()));
  EXPECT_FALSE(fs::exists(layout_.live_photos()));
  EXPECT_EQ(leftovers(layout_), std::vector<std::string>{});
}

// A process killed at each step (a child process ends itself there); the next start puts the
// previous data back before anything opens the database.
TEST_F(RestoreFixture, AStartAfterAKilledRestoreFindsThePreviousData) {
  for (const std::string_view killed_at : kRestoreSteps) {
    SCOPED_TRACE(std::string(killed_at));
    make_database(staged_db(), migration_list(), "Noé");
    write_bytes(layout_.work() / "photos" / "new.jpg", "new photo");
    // ASSERT, because recovery after a restore that was not cut short would prove nothing about
    // this step. Each round also relies on the recovery of the round before having brought Léa
    // back.
    ASSERT_TRUE(restore_killed_before(killed_at));

    recover_interrupted_restore(layout_);
    EXPECT_EQ(children(layout_.live_db()), std::vector<std::string>{"Léa"});
    EXPECT_EQ(folder_state(layout_.live_photos()), "old.jpg=old photo;");
    EXPECT_EQ(leftovers(layout_), std::vector<std::string>{});
  }
}

// The program opens its database while its window starts: the recovery still comes first, so the
// database it opens is the previous one put back, not a new empty file in its place.
TEST_F(RestoreFixture, TheDatabaseOpenedAtStartIsTheOnePutBackAfterAKilledRestore) {
  // Before "db-in" the live database has been moved aside and the new one is not yet in place, a
  // moment at which opening the path would create an empty file.
  ASSERT_TRUE(restore_killed_before("db-in"));
  ASSERT_FALSE(fs::exists(layout_.live_db())) << "killed with the live database set aside";

  SqlHost host(layout_.roaming, layout_.local, SqlOpening::at_start);
  ASSERT_TRUE(host.load().value);
  EXPECT_EQ(host.rows("SELECT prenom FROM enfants ORDER BY id"), ojson::parse(R"([{"prenom":"Léa"}])"));
  EXPECT_EQ(leftovers(layout_), std::vector<std::string>{});
}

// What writes killed part-way leave, in the program's folders and beside a file the user chose, is
// gone once the program has started again; nothing else is touched, and no link is followed.
TEST(TemporaryFiles, AStartRemovesWhatKilledWritesLeft) {
  TempDir dir;
  const fs::path roaming = dir.path() / "roaming", local = dir.path() / "local", tmp = local / "tmp";
  const fs::path chosen = dir.path() / "Documents", backups = local / "backups";
  write_bytes(dir.path() / "outside.txt", "not ours");
  // The start is to clear the whole of tmp, whatever the names and the depth; the link put there
  // must go without its target, outside.txt, being touched.
  write_bytes(tmp / "export-0a1b.db", "database copy of an export");
  write_bytes(tmp / ".export-0a1b.db.part", "partial copy");
  write_bytes(tmp / "work" / "deep" / "x", "x");
  fs::create_symlink(dir.path() / "outside.txt", tmp / "link");
  // Among the backups only the hidden ".part" file may go; .notes is hidden too, but being hidden
  // is not enough to be removed.
  write_bytes(backups / ".mirabou-backup-20260305-0930.db.part", "partial daily copy");
  write_bytes(backups / "mirabou-backup-20260304-0930.db", "daily copy");
  write_bytes(backups / ".notes", "someone's notes");
  write_bytes(chosen / "keep.txt", "the user's");
  fs::create_directories(chosen / ".folder.abcdef");

  // An export killed once its archive is whole under a hidden name, before the rename.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // `chosen` lies outside the program's folders, so the next start has no reason to look there
    // by itself; the record written in tmp tells it where the hidden archive is.
    record_temporary_names_in(tmp);
    set_replace_observer([](const fs::path&) { _exit(0); });
    ReplacingFile out(chosen / "export.zip");
    out.write("PK", 2);
    out.commit();
    _exit(3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> hidden;
  for (const auto& e : fs::directory_iterator(chosen))
    if (e.path().filename().string().starts_with(".export.zip.")) hidden.push_back(e.path().filename());
  ASSERT_EQ(hidden.size(), 1u) << "the archive is left under its hidden name";
  // Records planted for files that are not hidden temporaries of ours are dropped, their files kept.
  write_bytes(tmp / "hidden-planted1", (chosen / "keep.txt").string());
  // This path has the shape of a hidden temporary name but leads to a folder, while the other
  // leads to a file that is not hidden; neither may be deleted on the word of a record alone.
  write_bytes(tmp / "hidden-planted2", (chosen / ".folder.abcdef").string());

  SqlHost host(roaming, local, SqlOpening::at_start);
  ASSERT_TRUE(host.load().value);

  EXPECT_EQ(folder_state(tmp), "");
  EXPECT_EQ(bytes_of(dir.path() / "outside.txt"), "not ours");
  EXPECT_EQ(folder_state(backups), ".notes=someone's notes;mirabou-backup-20260304-0930.db=daily copy;");
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(chosen)) left.insert(e.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{".folder.abcdef", "keep.txt"}));
  EXPECT_EQ(bytes_of(chosen / "keep.txt"), "the user's");
}

}  // namespace
}  // namespace mb::test
