/*
 * Makes the copy under a hidden name beside the target and renames it only once it is complete.
 * snapshot_target() turns the caller's text into a path and must run first, as snapshot_database()
 * does not check where its target lies. Both connections are owned by handles, so each way out
 * closes them, and a failure removes the partial file before the error goes on.
 */
#include "db/snapshot.hpp"

#include <sqlite3.h>

#include <memory>

#include "framework/platform/files.hpp"
#include "db/hardening.hpp"
#include "framework/commands/call.hpp"
#include "framework/commands/excerpt.hpp"

namespace mb {

namespace fs = std::filesystem;

namespace {

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

// SQLite may hand back a connection even when opening fails. The handle takes it before the result
// is checked, so it is closed on the throw too; with no connection at all, the text comes from the
// code alone.
DbHandle open_db(const fs::path& file, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  DbHandle db(raw);
  if (rc != SQLITE_OK) throw CommandError(FailureKind::database, "snapshot failed: " + std::string(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  harden_connection(db.get());
  return db;
}

// A busy or locked database is tried again up to 50 times, 100 ms apart, which adds about five
// seconds of pauses. Any other result ends the loop, and only SQLITE_DONE counts as a complete
// copy.
void copy_pages(sqlite3* from, sqlite3* to) {
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
  if (!backup) throw CommandError(FailureKind::database, "snapshot failed: " + std::string(sqlite3_errmsg(to)));
  // One step over every page: the whole copy is read inside one read transaction.
  int rc;
  for (int attempt = 0; attempt < 50; ++attempt) {
    rc = sqlite3_backup_step(backup, -1);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    sqlite3_sleep(100);
  }
  // Finishing comes before the check, so the backup object is released on failure as well.
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) throw CommandError(FailureKind::database, "snapshot failed: " + std::string(sqlite3_errstr(rc)));
}

// "a.db" passes; ".db" fails for its leading dot, which is kept for partial copies. Bytes from
// 0x80 up pass, so names may hold UTF-8 text.
bool plain_name(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.size() > 255) return false;
  for (const unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
  return name.size() > 3 && name.substr(name.size() - 3) == ".db";
}

}  // namespace

// "tmp/a.db" splits at the first slash into "tmp" and "a.db". Without a slash the name is empty,
// and with a second one the name contains it: plain_name() refuses both.
fs::path snapshot_target(const fs::path& local, std::string_view target) {
  const auto slash = target.find('/');
  const std::string_view folder = target.substr(0, slash);
  const std::string_view name = slash == std::string_view::npos ? std::string_view{} : target.substr(slash + 1);
  if ((folder != "backups" && folder != "tmp") || !plain_name(name))
    throw CommandError(FailureKind::invalid, "invalid snapshot target: " + excerpt(target));
  return local / std::string(folder) / std::string(name);
}

void snapshot_database(const fs::path& database, const fs::path& target) {
  std::error_code ec;
  if (!fs::is_regular_file(database, ec)) throw CommandError(FailureKind::not_found, "snapshot failed: no database file");
  fs::create_directories(target.parent_path(), ec);
  if (ec) throw CommandError(kind_of_errno(ec.value()), "snapshot failed: " + ec.message());
  // "backups/a.db" is written as "backups/.a.db.part". Being in the same folder, it can be renamed
  // without crossing file systems.
  const fs::path part = target.parent_path() / ("." + target.filename().string() + ".part");
  // A partial file from an earlier attempt would otherwise be opened as an existing database.
  fs::remove(part, ec);
  try {
    {
      DbHandle from = open_db(database, SQLITE_OPEN_READONLY);
      sqlite3_busy_timeout(from.get(), 5000);
      DbHandle to = open_db(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      copy_pages(from.get(), to.get());
      // The copy is one self-contained file: no write-ahead log beside it.
      sqlite3_exec(to.get(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    }
    // The copy holds the children's data: readable by the user alone, like the live file.
    fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write, ec);
    // The content is synced before the rename and the folder after it, so the final name does not
    // reach the disk ahead of its data.
    sync_file(part);
    fs::rename(part, target, ec);
    if (ec) throw CommandError(kind_of_errno(ec.value()), "snapshot failed: " + ec.message());
    sync_folder(target.parent_path());
  } catch (...) {
    fs::remove(part, ec);
    throw;
  }
}

}  // namespace mb
