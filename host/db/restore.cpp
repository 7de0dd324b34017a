#include "db/restore.hpp"

#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "framework/platform/files.hpp"
#include "db/hardening.hpp"
#include "db/migration_runner.hpp"
#include "db/schema_shape.hpp"
#include "db/snapshot.hpp"
#include "framework/commands/call.hpp"

namespace mb {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

std::mutex observer_mutex;
std::function<void(std::string_view)>& observer() {
  static std::function<void(std::string_view)> fn;
  return fn;
}

fs::path with_suffix(const fs::path& file, const char* suffix) { return file.string() + suffix; }

// The main file last when moving aside: once it is gone, every companion has gone before it.
std::vector<fs::path> db_files(const fs::path& main) {
  std::vector<fs::path> out;
  for (const char* s : kCompanions) out.push_back(with_suffix(main, s));
  out.push_back(main);
  return out;
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
  if (ec) std::cerr << "[restore] could not remove " << p.filename().string() << ": " << ec.message() << "\n";
}

void rename_or_throw(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) throw CommandError(kind_of_errno(ec.value()), "cannot move " + from.filename().string() + ": " + ec.message());
}

// --- validation of the unpacked file --------------------------------------------------------------

[[noreturn]] void refuse(const char* why, const std::string& detail) {
  std::cerr << "[restore] backup refused (" << why << "): " << detail << "\n";
  throw CommandError(restore_refusal_kind(why), why);
}

void check_header(const fs::path& file) {
  char header[16] = {};
  std::ifstream in(file, std::ios::binary);
  in.read(header, sizeof header);
  if (in.gcount() != sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0)
    refuse(kRestoreNotABackup, "no SQLite header");
}

std::vector<std::string> column_texts(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) refuse(kRestoreDamaged, sqlite3_errmsg(db));
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  std::vector<std::string> out;
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    const auto* t = sqlite3_column_text(raw, 0);
    out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
  }
  if (rc != SQLITE_DONE) refuse(kRestoreDamaged, sqlite3_errmsg(db));
  return out;
}

std::set<std::string> table_names(sqlite3* db) {
  const auto names = column_texts(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
  return {names.begin(), names.end()};
}

// Refused as coming from a newer program: a recorded version this build does not know. Refused as
// damaged: a known version whose text differs, or a run that never finished.
void check_recorded_migrations(sqlite3* db, const std::vector<Migration>& migrations) {
  if (!table_names(db).count(kMigrationTable)) refuse(kRestoreNotABackup, "no migration bookkeeping");
  sqlite3_stmt* raw = nullptr;
  const std::string sql = std::string("SELECT version, checksum, success FROM ") + kMigrationTable;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) refuse(kRestoreDamaged, sqlite3_errmsg(db));
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    const auto version = sqlite3_column_int64(raw, 0);
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(raw, 1));
    const std::string checksum(bytes ? bytes : "", sqlite3_column_bytes(raw, 1));
    const Migration* known = nullptr;
    for (const auto& m : migrations)
      if (m.version == version) known = &m;
    if (!known) refuse(kRestoreNewerVersion, "unknown migration " + std::to_string(version));
    if (checksum != migration_checksum(known->sql) || sqlite3_column_int(raw, 2) == 0)
      refuse(kRestoreDamaged, "migration " + std::to_string(version) + " differs");
  }
  if (rc != SQLITE_DONE) refuse(kRestoreDamaged, sqlite3_errmsg(db));
}

// 2^53 - 1: ids reach the interface as JSON numbers, exact up to there.
constexpr std::int64_t kLargestExactId = 9'007'199'254'740'991;

void exec_or_refuse(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) refuse(kRestoreDamaged, sqlite3_errmsg(db));
}

// The tables of the program's own schema, by name.
std::vector<std::string> program_tables(const SchemaShape& shape) {
  const std::string text = std::to_string(SQLITE_TEXT) + ":";
  std::vector<std::string> out;
  for (const auto& row : shape.objects)
    if (row[0] == text + "table" && row[1].starts_with(text) && !row[1].starts_with(text + "sqlite_"))
      out.push_back(row[1].substr(text.size()));
  return out;
}

// What SQLite keeps about the data rather than data of the program's own, which a file from
// outside may carry crafted: the statistics the query planner reads (SQLite's own tables; ANALYZE
// makes them again from the data) are dropped, and the counter AUTOINCREMENT keys continue from
// is set to the table's largest key when it is no count the program could have reached: not an
// integer, below that key, or past the largest integer the interface holds exactly (at SQLite's
// maximum no row could be added again). A counter in range is kept: it stands above keys of rows
// since deleted, which must not come back under a new row (sync ids are made of them). Runs once
// the schema is known to be the program's, whose table names alone are used.
void reset_derived_data(sqlite3* db, const SchemaShape& fresh) {
  exec_or_refuse(db, "DROP TABLE IF EXISTS sqlite_stat1; DROP TABLE IF EXISTS sqlite_stat4;");
  if (!table_names(db).count("sqlite_sequence")) return;
  exec_or_refuse(db,
                 "DELETE FROM sqlite_sequence WHERE name NOT IN (SELECT name FROM sqlite_schema WHERE type = 'table')"
                 " OR rowid NOT IN (SELECT min(rowid) FROM sqlite_sequence GROUP BY name)");
  for (const auto& table : program_tables(fresh)) {
    std::string quoted = "\"";
    for (const char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += '"';
    const std::string largest = "(SELECT coalesce(max(rowid), 0) FROM " + quoted + ")";
    const std::string sql = "UPDATE sqlite_sequence SET seq = " + largest +
                            " WHERE name = ?1 AND (typeof(seq) <> 'integer' OR seq < " + largest + " OR seq > " +
                            std::to_string(kLargestExactId) + ")";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) refuse(kRestoreDamaged, sqlite3_errmsg(db));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    sqlite3_bind_text(raw, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(raw) != SQLITE_DONE) refuse(kRestoreDamaged, sqlite3_errmsg(db));
  }
}

// Checks the copy of the unpacked database and brings it up to date, in place.
void validate_and_migrate(const fs::path& file, const std::vector<Migration>& migrations) {
  check_header(file);
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  DbHandle db(raw);
  if (rc != SQLITE_OK) refuse(kRestoreDamaged, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  harden_connection(db.get());
  // A backup carries no write-ahead log; the live connection switches the file back to WAL.
  sqlite3_exec(db.get(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
  const auto integrity = column_texts(db.get(), "PRAGMA integrity_check");
  if (integrity.size() != 1 || integrity.front() != "ok")
    refuse(kRestoreDamaged, integrity.empty() ? "integrity check gave nothing" : integrity.front());
  check_recorded_migrations(db.get(), migrations);
  sqlite3_exec(db.get(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
  try {
    run_migrations(db.get(), migrations);
  } catch (const MigrationError& e) {
    refuse(kRestoreDamaged, e.what());
  }
  // Anything the program itself would not have made (a trigger that rewrites the sync key, a
  // view, a table or a column more or less) never reaches the live file.
  std::optional<std::string> difference;
  SchemaShape fresh;
  try {
    fresh = fresh_schema_shape(migrations);
    difference = schema_difference(db.get(), fresh);
  } catch (const std::exception& e) {
    refuse(kRestoreDamaged, e.what());
  }
  if (difference) refuse(kRestoreDamaged, "schema differs: " + *difference);
  reset_derived_data(db.get(), fresh);
}

// A consistent copy of the live database beside the daily copies, under a name of its own.
fs::path keep_replaced_database(const RestoreLayout& l) {
  const std::string name = replaced_copy_name(std::time(nullptr));
  const std::string stem = name.substr(0, name.size() - 3);
  fs::path target = l.backups() / name;
  // Two restores in one minute: the first copy holds the older data and stays.
  for (int n = 2; present(target); ++n) target = l.backups() / (stem + "-" + std::to_string(n) + ".db");
  try {
    snapshot_database(l.live_db(), target);
  } catch (const CommandError& e) {
    // A damaged live file, which a restore is there to replace, cannot be read page by page: its
    // bytes are kept as they are, with its write-ahead log.
    std::cerr << "[restore] copying the replaced database page by page failed, copying its files: " << e.what()
              << "\n";
    std::error_code ec;
    for (const char* suffix : {"", "-wal"}) {
      const fs::path from = with_suffix(l.live_db(), suffix), to = with_suffix(target, suffix);
      if (!present(from)) continue;
      fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
      if (!ec) fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, ec);
      if (ec) {
        remove_quietly(target);
        remove_quietly(with_suffix(target, "-wal"));
        throw CommandError(kind_of_errno(ec.value()), "cannot keep a copy of the replaced database: " + ec.message());
      }
    }
  }
  return target;
}

// Only regular files with a plain name stay in the unpacked photos folder.
void keep_plain_photos(const fs::path& folder) {
  std::error_code ec;
  if (!present(folder)) return;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) {
    remove_quietly(folder);
    return;
  }
  std::vector<fs::path> strays;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (!fs::is_regular_file(it->symlink_status(ec))) strays.push_back(it->path());
  if (ec) throw CommandError(kind_of_errno(ec.value()), "cannot read the unpacked photos: " + ec.message());
  for (const auto& p : strays) remove_quietly(p);
  if (!strays.empty()) std::cerr << "[restore] " << strays.size() << " unpacked entries that are not photos left out\n";
}

// --- the marker -----------------------------------------------------------------------------------

struct Marker {
  bool had_db = false;
  bool had_photos = false;
};

void write_marker(const RestoreLayout& l, const Marker& m) {
  const fs::path part = with_suffix(l.marker(), ".part");
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << "db=" << (m.had_db ? 1 : 0) << "\nphotos=" << (m.had_photos ? 1 : 0) << "\n";
    if (!out.flush()) throw CommandError(FailureKind::failed, "cannot write the restore marker");
  }
  sync_file(part);
  rename_or_throw(part, l.marker());
  sync_folder(l.roaming);
}

// A marker that cannot be read says the least harmful thing: the previous data existed.
Marker read_marker(const RestoreLayout& l) {
  std::ifstream in(l.marker());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Marker m{true, true};
  if (text.find("db=0") != std::string::npos) m.had_db = false;
  if (text.find("photos=0") != std::string::npos) m.had_photos = false;
  return m;
}

// --- putting the previous data back --------------------------------------------------------------

void put_db_back(const RestoreLayout& l, const Marker& m) {
  const auto live = db_files(l.live_db());
  const auto previous = db_files(l.previous_db());
  // The previous main file moved last: once it is aside, everything live is the new data.
  if (present(l.previous_db()) || !m.had_db)
    for (const auto& p : live) remove_quietly(p);
  for (std::size_t i = 0; i < previous.size(); ++i)
    if (present(previous[i])) {
      remove_quietly(live[i]);
      rename_or_throw(previous[i], live[i]);
    }
}

void put_photos_back(const RestoreLayout& l, const Marker& m) {
  if (present(l.previous_photos())) {
    remove_quietly(l.live_photos());
    rename_or_throw(l.previous_photos(), l.live_photos());
  } else if (!m.had_photos) {
    remove_quietly(l.live_photos());
  }
}

void roll_back(const RestoreLayout& l) {
  const Marker m = read_marker(l);
  put_db_back(l, m);
  put_photos_back(l, m);
  sync_folder(l.roaming);
  sync_folder(l.local);
  fs::remove(l.marker());
  sync_folder(l.roaming);
}

void remove_leftovers(const RestoreLayout& l) {
  for (const auto& p : db_files(l.previous_db())) remove_quietly(p);
  for (const auto& p : db_files(l.incoming_db())) remove_quietly(p);
  remove_quietly(l.previous_photos());
  remove_quietly(l.work());
  remove_quietly(l.staging());
}

// --- the swap -------------------------------------------------------------------------------------

void swap_in(const RestoreLayout& l, const RestoreHooks& hooks) {
  auto step = [&hooks](std::string_view name) {
    if (hooks.before_step) hooks.before_step(name);
    std::function<void(std::string_view)> watch;
    {
      std::lock_guard lock(observer_mutex);
      watch = observer();
    }
    if (watch) watch(name);
  };
  step("close");
  if (hooks.close_live) hooks.close_live();
  step("mark");
  write_marker(l, {present(l.live_db()), present(l.live_photos())});
  step("db-aside");
  const auto live = db_files(l.live_db());
  const auto previous = db_files(l.previous_db());
  for (std::size_t i = 0; i < live.size(); ++i)
    if (present(live[i])) rename_or_throw(live[i], previous[i]);
  step("photos-aside");
  if (present(l.live_photos())) rename_or_throw(l.live_photos(), l.previous_photos());
  step("db-in");
  rename_or_throw(l.incoming_db(), l.live_db());
  step("photos-in");
  if (present(l.work() / "photos")) {
    rename_or_throw(l.work() / "photos", l.live_photos());
  } else {
    std::error_code ec;
    fs::create_directories(l.live_photos(), ec);
    if (ec) throw CommandError(kind_of_errno(ec.value()), "cannot create the photos folder: " + ec.message());
  }
  sync_folder(l.roaming);
  sync_folder(l.local);
  step("reopen");
  if (hooks.reopen_live) hooks.reopen_live();
  step("commit");
  fs::remove(l.marker());
  sync_folder(l.roaming);
}

}  // namespace

std::vector<fs::path> live_database_files(const RestoreLayout& layout) { return db_files(layout.live_db()); }

std::vector<fs::path> restore_private_paths(const RestoreLayout& l) {
  std::vector<fs::path> out = {l.work(), l.previous_photos(), l.marker(), with_suffix(l.marker(), ".part")};
  for (const auto& p : db_files(l.incoming_db())) out.push_back(p);
  for (const auto& p : db_files(l.previous_db())) out.push_back(p);
  return out;
}

std::string replaced_copy_name(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M", &local);
  return std::string("avant-restauration-") + stamp + ".db";
}

void check_unpacked_database(const RestoreLayout& l, const std::vector<Migration>& migrations) {
  for (const auto& p : db_files(l.incoming_db())) remove_quietly(p);
  if (!fs::is_directory(fs::symlink_status(l.work()))) throw CommandError(FailureKind::invalid, kRestoreNothingStaged);
  try {
    const fs::path staged = l.work() / "mirabou.db";
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(staged, ec))) refuse(kRestoreNotABackup, "no database unpacked");
    // Copied, not moved: the two data folders may lie on different file systems.
    fs::copy_file(staged, l.incoming_db(), fs::copy_options::overwrite_existing, ec);
    if (ec) throw CommandError(kind_of_errno(ec.value()), "cannot copy the unpacked database: " + ec.message());
    validate_and_migrate(l.incoming_db(), migrations);
    for (const char* s : kCompanions) remove_quietly(with_suffix(l.incoming_db(), s));
    sync_file(l.incoming_db());
    // Its checked copy is what is swapped in: the disk need not hold both while photos unpack.
    remove_quietly(staged);
  } catch (...) {
    discard_unpacked(l);
    throw;
  }
}

void discard_unpacked(const RestoreLayout& l) {
  for (const auto& p : db_files(l.incoming_db())) remove_quietly(p);
  remove_quietly(l.work());
}

void restore_unpacked(const RestoreLayout& l, const std::vector<Migration>& migrations, const RestoreHooks& hooks) {
  check_unpacked_database(l, migrations);
  swap_in_checked(l, hooks);
}

void swap_in_checked(const RestoreLayout& l, const RestoreHooks& hooks) {
  std::optional<fs::path> kept;
  try {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(l.incoming_db(), ec)) || !fs::is_directory(fs::symlink_status(l.work(), ec)))
      throw CommandError(FailureKind::invalid, kRestoreNothingStaged);
    keep_plain_photos(l.work() / "photos");
    // Taken while the live file is still in use: the swap below never destroys the only copy.
    if (present(l.live_db())) kept = keep_replaced_database(l);
  } catch (...) {
    discard_unpacked(l);
    throw;
  }

  try {
    swap_in(l, hooks);
  } catch (const std::exception& e) {
    const Failure failure = failure_of(e);
    std::cerr << "[restore] swap failed, putting the previous data back: " << failure.detail << "\n";
    try {
      // A connection already reopened on the new file must not outlive it (its closing would
      // remove companion files by name).
      if (hooks.close_live) hooks.close_live();
      if (present(l.marker())) roll_back(l);
    } catch (const std::exception& undo) {
      // The marker stays: the next start tries again, before the database is opened.
      std::cerr << "[restore] putting the previous data back failed: " << undo.what() << "\n";
      throw CommandError(failure.kind, failure.detail);
    }
    try {
      if (hooks.reopen_live) hooks.reopen_live();
    } catch (const std::exception& reopen) {
      std::cerr << "[restore] reopening the previous database failed: " << reopen.what() << "\n";
    }
    remove_leftovers(l);
    // The previous data is live again: its copy would only be a second one.
    if (kept) {
      remove_quietly(*kept);
      remove_quietly(with_suffix(*kept, "-wal"));
    }
    throw CommandError(failure.kind, failure.detail);
  }
  remove_leftovers(l);
}

void recover_interrupted_restore(const RestoreLayout& l) {
  try {
    if (present(l.marker())) {
      std::cerr << "[restore] an interrupted restore was found; putting the previous data back\n";
      roll_back(l);
    }
    remove_leftovers(l);
  } catch (const std::exception& e) {
    // The marker stays, so the next start tries again; the database is opened as it is.
    std::cerr << "[restore] recovery failed: " << e.what() << "\n";
  }
}

void set_restore_step_observer(std::function<void(std::string_view)> observer_fn) {
  std::lock_guard lock(observer_mutex);
  observer() = std::move(observer_fn);
}

}  // namespace mb
