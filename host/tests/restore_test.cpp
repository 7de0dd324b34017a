// Snapshots of the live database and the staged, validated restore with its roll-back.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "db/restore.hpp"
#include "db/snapshot.hpp"
#include "sql_support.hpp"

namespace mb::test {
namespace {

namespace fs = std::filesystem;

// A database brought up to `migrations` holding one child.
void make_database(const fs::path& file, const std::vector<Migration>& migrations, const std::string& child) {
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
  for (const auto& e : fs::directory_iterator(folder)) found[e.path().filename()] = bytes_of(e.path());
  std::string out;
  for (const auto& [name, content] : found) out += name + "=" + content + ";";
  return out;
}

// What a restore may leave behind besides the live data: nothing.
std::vector<std::string> leftovers(const RestoreLayout& l) {
  std::vector<std::string> out;
  for (const auto& p : restore_private_paths(l))
    if (fs::exists(fs::symlink_status(p))) out.push_back(p.filename());
  if (fs::exists(l.staging())) out.push_back("staging");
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

  RestoreHooks counting_hooks() {
    RestoreHooks hooks;
    hooks.close_live = [this] { ++closed_; };
    hooks.reopen_live = [this] {
      ++reopened_;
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
        if (step == killed_at) _exit(0);
      };
      try {
        restore_unpacked(layout_, migration_list(), hooks);
      } catch (...) {
      }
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
    db.exec("PRAGMA journal_mode = WAL; CREATE TABLE pair (n INTEGER, side TEXT)");
  }
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    Db db(live);
    db.exec("PRAGMA busy_timeout = 5000");
    for (int n = 0; !stop; ++n) {
      const std::string v = std::to_string(n);
      db.exec("BEGIN; INSERT INTO pair VALUES (" + v + ", 'a'); INSERT INTO pair VALUES (" + v + ", 'b'); COMMIT");
    }
  });
  int non_empty = 0;
  for (int i = 0; i < 20; ++i) {
    const fs::path copy = dir.path() / "backups" / ("copy" + std::to_string(i) + ".db");
    snapshot_database(live, copy);
    Db db(copy);
    EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db.value("SELECT count(*) FROM (SELECT n FROM pair GROUP BY n HAVING count(*) <> 2)"), "0");
    EXPECT_EQ(db.value("PRAGMA journal_mode"), "delete") << "a copy is one file";
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "a copy is readable by the user alone";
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
  for (const char* bad : {"photos/x.db", "backups/../x.db", "backups/a/b.db", "backups/x.zip", "backups/.db",
                          "backups/.hidden.db", "x.db", "backups/", "/etc/x.db", "tmp/a\\b.db", "tmp/a:b.db",
                          "tmp/a\nb.db", "../backups/x.db"})
    EXPECT_THROW(snapshot_target(local, bad), CommandError) << bad;
}

TEST_F(RestoreFixture, SwapsInTheStagedDataBroughtUpToDate) {
  // A file written by a build that knew 20 migrations.
  fs::remove(staged_db());
  make_database(staged_db(), first_migrations(20), "Noé");
  write_bytes(layout_.work() / "photos" / "sub" / "x.jpg", "not a photo of the top folder");
  fs::create_symlink(layout_.live_db(), layout_.work() / "photos" / "link.jpg");

  restore_unpacked(layout_, migration_list(), counting_hooks());

  EXPECT_EQ(children(layout_.live_db()), std::vector<std::string>{"Noé"});
  Db db(layout_.live_db());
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

TEST_F(RestoreFixture, AFailureAtAnyStepPutsThePreviousDataBack) {
  for (const std::string_view failing : kRestoreSteps) {
    SCOPED_TRACE(std::string(failing));
    make_database(staged_db(), migration_list(), "Noé");
    write_bytes(layout_.work() / "photos" / "new.jpg", "new photo");
    RestoreHooks hooks = counting_hooks();
    hooks.before_step = [failing](std::string_view step) {
      if (step == failing) throw CommandError("disk full");
    };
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
    fs::remove_all(layout_.work());
  }
}

TEST_F(RestoreFixture, AFirstRestoreWithoutPreviousDataIsUndoneToNothing) {
  fs::remove(layout_.live_db());
  fs::remove_all(layout_.live_photos());
  RestoreHooks hooks = counting_hooks();
  hooks.reopen_live = [] { throw CommandError("unable to open database file"); };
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
  ASSERT_TRUE(restore_killed_before("db-in"));
  ASSERT_FALSE(fs::exists(layout_.live_db())) << "killed with the live database set aside";

  SqlHost host(layout_.roaming, layout_.local, SqlOpening::at_start);
  ASSERT_TRUE(host.load().value);
  EXPECT_EQ(host.rows("SELECT prenom FROM enfants ORDER BY id"), ojson::parse(R"([{"prenom":"Léa"}])"));
  EXPECT_EQ(leftovers(layout_), std::vector<std::string>{});
}

}  // namespace
}  // namespace mb::test
