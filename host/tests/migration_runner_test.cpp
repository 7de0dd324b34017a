// The migration list and the runner: order, bookkeeping, refusals, failures and retries.
#include <openssl/evp.h>

#include <thread>

#include "sql_support.hpp"

namespace mb::test {
namespace {

const std::string kTable = kMigrationTable;

// Each test gets a fresh directory. The database is a real file because several tests open it
// through more than one connection.
class Migrations : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir_.path() / "mirabou.db"; }
  // Runs `list` on the file; answers the error text, or "" on success.
  std::string run(const std::vector<Migration>& list) {
    // Each run opens its own connection and closes it on return, so later checks see what reached
    // the file.
    Db db(file());
    try {
      run_migrations(db.get(), list);
      return "";
    } catch (const MigrationError& e) {
      return e.what();
    }
  }
  // The rowid follows the order of insertion, so this shows when each version was recorded and not
  // its numeric place.
  std::vector<std::string> versions_in_insert_order() {
    Db db(file());
    return db.rows("SELECT version FROM " + kTable + " ORDER BY rowid");
  }
  TempDir dir_;
};

TEST(MigrationList, VersionsDescriptionsAndTexts) {
  const auto list = migration_list();
  std::string order;
  for (const auto& m : list) {
    order += std::to_string(m.version) + " ";
    EXPECT_FALSE(m.sql.empty()) << m.version;
  }
  // Version 6 comes after 9, so a position is not always the version less one: index 5 holds
  // version 7 and index 8 holds version 6. From index 9 on, the version is the index plus one
  // again.
  EXPECT_EQ(order, "1 2 3 4 5 7 8 9 6 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 ");
  EXPECT_EQ(list[5].description, "create_activites_planning_and_mapping_tables");
  EXPECT_EQ(list[8].description, "create_materiel_table");
  EXPECT_EQ(list[14].description, "align_activites_themes_to_themes_materiel_ids");
  EXPECT_EQ(list[26].description, "activites_saison");
}

TEST(MigrationList, ChecksumIsSha384OfTheExactBytes) {
  const std::string a = migration_checksum("CREATE TABLE t (x);\n");
  // 384 bits are 48 raw bytes; the checksum is not hex text.
  EXPECT_EQ(a.size(), 48u);
  // A changed line ending or one trailing blank gives another checksum, so the text is not
  // normalised before hashing.
  EXPECT_NE(a, migration_checksum("CREATE TABLE t (x);\r\n"));
  EXPECT_NE(a, migration_checksum("CREATE TABLE t (x); \n"));
  // Known digest of the empty text.
  const std::string empty = migration_checksum("");
  static const char* hex = "0123456789abcdef";
  std::string empty_hex;
  // The loop variable is unsigned so that bytes from 0x80 up give an index from 0 to 15 and not a
  // negative one.
  for (unsigned char c : empty) empty_hex += std::string{hex[c >> 4], hex[c & 15]};
  EXPECT_EQ(empty_hex,
            "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b");
}

TEST_F(Migrations, NewFileGetsEveryMigrationInListOrder) {
  ASSERT_EQ(run(migration_list()), "");
  std::vector<std::string> expected;
  for (const auto& m : migration_list()) expected.push_back(std::to_string(m.version));
  EXPECT_EQ(versions_in_insert_order(), expected);

  Db db(file());
  for (const auto& m : migration_list()) {
    const std::string where = " FROM " + kTable + " WHERE version = " + std::to_string(m.version);
    // The row is joined with bars. An execution time of zero or more shows that the update after
    // the commit took place, since the row starts out with -1.
    EXPECT_EQ(db.value("SELECT description, success, typeof(checksum), length(checksum), execution_time >= 0,"
                       " typeof(installed_on)" + where),
              m.description + "|1|blob|48|1|text");
  }
}

TEST_F(Migrations, TwoProgramsOpeningOneFreshFileBothSucceed) {
  // Two connections migrating the same new file at once, as two programs started together do.
  // The race depends on timing, so it runs a few times on a new file each.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // The side files go with the database, as a leftover log would belong to the file of the round
    // before.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file().string() + suffix);
    Db a(file());
    Db b(file());
    a.exec("PRAGMA journal_mode = WAL");
    // The connection that finds the file locked waits up to ten seconds instead of failing at
    // once.
    for (Db* db : {&a, &b}) sqlite3_busy_timeout(db->get(), 10'000);
    // One slot for each thread, so neither writes where the other does; both are read only after
    // the joins.
    std::string errors[2];
    auto migrate = [&](Db& db, std::string& error) {
      try {
        run_migrations(db.get(), migration_list());
      } catch (const MigrationError& e) {
        error = e.what();
      }
    };
    std::thread first(migrate, std::ref(a), std::ref(errors[0]));
    std::thread second(migrate, std::ref(b), std::ref(errors[1]));
    first.join();
    second.join();
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");
    EXPECT_EQ(a.value("SELECT count(*) FROM " + kTable), std::to_string(migration_list().size()));
  }
}

TEST_F(Migrations, RecordedChecksumsMatchTheTexts) {
  ASSERT_EQ(run(migration_list()), "");
  Db db(file());
  for (const auto& m : migration_list()) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT checksum FROM " + kTable + " WHERE version = ?";
    ASSERT_EQ(sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_bind_int64(stmt, 1, m.version);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The checksum may contain zero bytes, so its length is taken from SQLite, and it is copied
    // before the statement is finalized because that ends the life of the blob.
    const std::string recorded(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    sqlite3_finalize(stmt);
    EXPECT_EQ(recorded, migration_checksum(m.sql)) << m.version;
  }
}

TEST_F(Migrations, UpToDateFileIsLeftAsItIs) {
  ASSERT_EQ(run(migration_list()), "");
  Db db(file());
  const auto before = db.rows("SELECT * FROM " + kTable);
  const auto data_version = db.value("PRAGMA data_version");
  // Counts the rows this connection has changed so far, while `data_version` moves when another
  // connection commits. Together they show that a second run writes nothing.
  const auto changes = sqlite3_total_changes64(db.get());
  run_migrations(db.get(), migration_list());
  EXPECT_EQ(sqlite3_total_changes64(db.get()), changes);
  EXPECT_EQ(db.rows("SELECT * FROM " + kTable), before);
  EXPECT_EQ(db.value("PRAGMA data_version"), data_version);
}

TEST_F(Migrations, OnlyTheMissingVersionIsApplied) {
  ASSERT_EQ(run(migration_list()), "");
  {
    Db db(file());
    // Removes both the record and the table, so version 6 counts as missing and can create its
    // table again.
    db.exec("DELETE FROM " + kTable + " WHERE version = 6; DROP TABLE materiel;");
  }
  const auto kept = versions_in_insert_order();
  ASSERT_EQ(run(migration_list()), "");
  auto expected = kept;
  expected.push_back("6");
  EXPECT_EQ(versions_in_insert_order(), expected);
  Db db(file());
  EXPECT_EQ(db.value("SELECT count(*) FROM pragma_table_info('materiel')"), "10")
      << "version 6 creates the table as it was; version 14's column is not added again";
}

TEST_F(Migrations, UnknownRecordedVersionRefusesEverything) {
  {
    Db db(file());
    // The run uses a second connection while `db` stays open; it creates the bookkeeping table
    // that the next statement inserts into.
    ASSERT_EQ(run(first_migrations(1)), "");
    db.exec("INSERT INTO " + kTable +
            " (version, description, success, checksum, execution_time) VALUES (999, 'later', 1, x'00', 5)");
  }
  EXPECT_EQ(run(migration_list()), "migration 999 was previously applied but is missing in the resolved migrations");
  // Version 2 and the later ones were pending, yet none was applied: the unknown version is found
  // before any work starts.
  EXPECT_EQ(versions_in_insert_order(), (std::vector<std::string>{"1", "999"}));
}

TEST_F(Migrations, ModifiedTextIsRefusedAtItsPosition) {
  ASSERT_EQ(run(migration_list()), "");
  {
    Db db(file());
    // Leaves one pending version on each side of 13, which shows how far the run gets before it
    // stops.
    db.exec("DELETE FROM " + kTable + " WHERE version IN (12, 27);");
  }
  auto list = migration_list();
  list[12].sql += "-- a comment changes the checksum\n";
  ASSERT_EQ(list[12].version, 13);
  EXPECT_EQ(run(list), "migration 13 was previously applied but has been modified");
  const auto versions = versions_in_insert_order();
  EXPECT_EQ(versions.back(), "12") << "the pending migration before 13 was applied";
  EXPECT_EQ(std::count(versions.begin(), versions.end(), "27"), 0) << "nothing after 13 was applied";
}

TEST_F(Migrations, PartiallyAppliedRowBlocksTheRun) {
  {
    Db db(file());
    ASSERT_EQ(run(first_migrations(1)), "");
    // The row for 9 goes in before the row for 5, yet the message names 5, so the choice does not
    // follow the order of insertion. Their checksums are wrong too, but the unfinished state is
    // reported first.
    db.exec("INSERT INTO " + kTable +
            " (version, description, success, checksum, execution_time) VALUES (9, 'x', 0, x'00', -1),"
            " (5, 'x', 0, x'00', -1)");
  }
  EXPECT_EQ(run(migration_list()),
            "migration 5 is partially applied; fix and remove row from `_schema_migrations` table");
  EXPECT_EQ(versions_in_insert_order().size(), 3u);
}

TEST_F(Migrations, FailingMigrationIsRolledBackWholeAndRetried) {
  ASSERT_EQ(run(first_migrations(14)), "");
  {
    Db db(file());
    // The theme of B lacks its accent, so migration 15 does not translate it and the new CHECK
    // refuses it. A could be converted, which makes it the row that shows whether the whole
    // migration is undone.
    db.exec("INSERT INTO activites (id, titre, theme_principal, themes_secondaires_json, age_min_mois, age_max_mois,"
            " duree_min_min, duree_max_min, lieu, date_creation) VALUES"
            " ('A', 't', 'Langage', '[\"Calme\"]', 0, 36, 5, 10, 'interieur', 'd'),"
            " ('B', 't', 'Motricite globale', NULL, 0, 36, 5, 10, 'interieur', 'd')");
  }
  // The same connection retries: the failed run must leave nothing behind, temporary tables included.
  Db db(file());
  std::string error;
  try {
    run_migrations(db.get(), migration_list());
  } catch (const MigrationError& e) {
    error = e.what();
  }
  EXPECT_EQ(error,
            "while executing migration 15: CHECK constraint failed: valeur IN ('motricite_globale', 'motricite_fine',"
            " 'langage', 'sensoriel', 'jeu_symbolique', 'creatif', 'musical', 'logique', 'nature')");
  EXPECT_EQ(db.value("SELECT max(version) FROM " + kTable), "14");
  EXPECT_EQ(db.rows("SELECT id, theme_principal, themes_secondaires_json FROM activites ORDER BY id"),
            (std::vector<std::string>{"A|Langage|[\"Calme\"]", "B|Motricite globale|NULL"}));
  EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_temp_master"), "0");
  EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE name = 'activite_categorie_materiel_mapping'"), "0");

  // With the accent in place the theme is translated, and the retry runs to the end on the same
  // connection.
  db.exec("UPDATE activites SET theme_principal = 'Motricité globale' WHERE id = 'B'");
  run_migrations(db.get(), migration_list());
  EXPECT_EQ(db.value("SELECT count(*) FROM " + kTable), "32");
  EXPECT_EQ(db.rows("SELECT id, theme_principal, themes_secondaires_json FROM activites ORDER BY id"),
            (std::vector<std::string>{"A|langage|[\"sensoriel\"]", "B|motricite_globale|NULL"}));
}

TEST_F(Migrations, BookkeepingFailureKeepsTheMigrationOut) {
  {
    Db db(file());
    ASSERT_EQ(run(first_migrations(1)), "");
    // The trigger refuses the record of version 2 and not its SQL, so the table `enfants` can be
    // missing afterwards only if both share one transaction.
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON " + kTable + " BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
  }
  EXPECT_EQ(run(first_migrations(2)), "while executing migrations: disk says no");
  Db db(file());
  EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE name = 'enfants'"), "0");
}

TEST_F(Migrations, ExecutionTimeIsWrittenAfterTheCommit) {
  {
    Db db(file());
    ASSERT_EQ(run(first_migrations(1)), "");
    // Only the update after the commit fails.
    db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON " + kTable + " BEGIN SELECT RAISE(ABORT, 'no update'); END;");
  }
  // The migration itself is already committed when the time is written. The run reports the
  // failure, but the table stays and its record keeps the starting value of -1.
  EXPECT_EQ(run(first_migrations(2)), "while executing migrations: no update");
  Db db(file());
  EXPECT_EQ(db.value("SELECT execution_time FROM " + kTable + " WHERE version = 2"), "-1");
  EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE name = 'enfants'"), "1");
}

}  // namespace
}  // namespace mb::test
