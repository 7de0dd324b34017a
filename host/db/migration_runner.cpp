/*
 * Applies the pending entries of a migration list to a SQLite database and records each one as a
 * row holding its version and the SHA-384 of its SQL. run_migrations creates the table, has
 * check_known_migrations refuse partial or unknown versions, then compares recorded checksums with
 * the list and passes versions without a row to apply. There the row is looked up again under the
 * write lock, and the SQL and its new row are committed together. Error texts come from the
 * connection itself, so they have to be read before another call on it.
 */
#include "db/migration_runner.hpp"

#include <openssl/evp.h>

#include <chrono>
#include <map>
#include <memory>

namespace mb {

namespace {

using Clock = std::chrono::steady_clock;

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

std::string error_of(sqlite3* db) { return sqlite3_errmsg(db); }

// Failures of the bookkeeping itself, as opposed to a migration's own statements.
[[noreturn]] void bookkeeping_failed(sqlite3* db) {
  throw MigrationError("while executing migrations: " + error_of(db));
}

// On failure SQLite leaves the raw pointer null, so throwing before it is wrapped leaks nothing.
Stmt prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
    bookkeeping_failed(db);
  return Stmt(raw);
}

// For statements that return no rows: a row counts as a failure just as an error does.
void step_done(sqlite3* db, sqlite3_stmt* stmt) {
  if (sqlite3_step(stmt) != SQLITE_DONE) bookkeeping_failed(db);
}

void exec_bookkeeping(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) bookkeeping_failed(db);
}

const std::string& table() {
  static const std::string name = kMigrationTable;
  return name;
}

void create_table(sqlite3* db) {
  exec_bookkeeping(db, "CREATE TABLE IF NOT EXISTS " + table() +
                           " (\n"
                           "    version BIGINT PRIMARY KEY,\n"
                           "    description TEXT NOT NULL,\n"
                           "    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
                           "    success BOOLEAN NOT NULL,\n"
                           "    checksum BLOB NOT NULL,\n"
                           "    execution_time BIGINT NOT NULL\n"
                           ");");
}

// A row written by a failed run of another writer blocks every run until it is removed.
void refuse_partial_rows(sqlite3* db) {
  // Only the lowest such version is named; after its row is removed, the next run reports the
  // following one.
  Stmt stmt = prepare(db, "SELECT version FROM " + table() + " WHERE success = false ORDER BY version LIMIT 1");
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW)
    throw MigrationError("migration " + std::to_string(sqlite3_column_int64(stmt.get(), 0)) +
                         " is partially applied; fix and remove row from `" + table() + "` table");
  if (rc != SQLITE_DONE) bookkeeping_failed(db);
}

// Maps each recorded version to its raw digest bytes, comparable directly with what
// migration_checksum returns.
std::map<std::int64_t, std::string> applied_checksums(sqlite3* db) {
  Stmt stmt = prepare(db, "SELECT version, checksum FROM " + table() + " ORDER BY version");
  std::map<std::int64_t, std::string> out;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    // SQLite gives a null pointer for an empty blob, which must not reach std::string. The length
    // is passed along because a digest may contain zero bytes.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt.get(), 1));
    out[sqlite3_column_int64(stmt.get(), 0)] = std::string(bytes ? bytes : "", sqlite3_column_bytes(stmt.get(), 1));
  }
  if (rc != SQLITE_DONE) bookkeeping_failed(db);
  return out;
}

// Some errors, such as a full disk, can make SQLite roll back by itself; autocommit is then on
// again and a second ROLLBACK would only fail.
void rollback_if_open(sqlite3* db) {
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// False when the version has no row, true when its row has this checksum; a row with another
// checksum throws.
bool is_recorded(sqlite3* db, std::int64_t version, const std::string& checksum) {
  Stmt stmt = prepare(db, "SELECT checksum FROM " + table() + " WHERE version = ?1");
  sqlite3_bind_int64(stmt.get(), 1, version);
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) bookkeeping_failed(db);
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt.get(), 0));
  if (std::string(bytes ? bytes : "", sqlite3_column_bytes(stmt.get(), 0)) != checksum)
    throw MigrationError("migration " + std::to_string(version) + " was previously applied but has been modified");
  return true;
}

// Returns false when another connection applied the migration first.
bool apply(sqlite3* db, const Migration& m, const std::string& checksum) {
  // The write lock comes before the check: two programs opening a fresh file at once would
  // otherwise both see the migration pending and the second would fail on its bookkeeping row.
  exec_bookkeeping(db, "BEGIN IMMEDIATE");
  try {
    if (is_recorded(db, m.version, checksum)) {
      // Nothing was written; this ends the transaction and gives up the write lock.
      exec_bookkeeping(db, "COMMIT");
      return false;
    }
  } catch (const MigrationError&) {
    rollback_if_open(db);
    throw;
  }
  const auto started = Clock::now();
  // Runs every statement of the text, stopping at the first error. The SQL must not contain its
  // own BEGIN or COMMIT: the first fails inside this transaction, the second would end it before
  // the row is inserted.
  if (sqlite3_exec(db, m.sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    // Copied first, since the ROLLBACK replaces the connection's error text.
    const std::string error = error_of(db);
    rollback_if_open(db);
    throw MigrationError("while executing migration " + std::to_string(m.version) + ": " + error);
  }
  try {
    // The row joins the migration's own transaction, so neither can be kept without the other. The
    // time of -1 means not measured; it remains if the update after the commit fails.
    Stmt insert = prepare(db, "INSERT INTO " + table() +
                                  " (version, description, success, checksum, execution_time)"
                                  " VALUES (?1, ?2, TRUE, ?3, -1)");
    sqlite3_bind_int64(insert.get(), 1, m.version);
    sqlite3_bind_text(insert.get(), 2, m.description.data(), static_cast<int>(m.description.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert.get(), 3, checksum.data(), static_cast<int>(checksum.size()), SQLITE_TRANSIENT);
    step_done(db, insert.get());
    exec_bookkeeping(db, "COMMIT");
  } catch (const MigrationError&) {
    rollback_if_open(db);
    throw;
  }
  // Nanoseconds, covering the SQL, the row's insertion and the commit.
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started).count();
  // Outside the transaction: the migration stays applied even when this update fails.
  Stmt update = prepare(db, "UPDATE " + table() + " SET execution_time = ?1 WHERE version = ?2");
  sqlite3_bind_int64(update.get(), 1, elapsed);
  sqlite3_bind_int64(update.get(), 2, m.version);
  step_done(db, update.get());
  return true;
}

}  // namespace

std::string migration_checksum(std::string_view sql) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(sql.data(), sql.size(), digest, &length, EVP_sha384(), nullptr) != 1)
    throw MigrationError("while executing migrations: SHA-384 unavailable");
  // Raw bytes, not hexadecimal text. Even a changed space or line ending in the SQL gives another
  // digest, and databases holding the old one are then refused.
  return std::string(reinterpret_cast<const char*>(digest), length);
}

void check_known_migrations(sqlite3* db, const std::vector<Migration>& list) {
  // When the file cannot even be read, the opening reports SQLite's own text afterwards.
  if (sqlite3_table_column_metadata(db, nullptr, kMigrationTable, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr) != SQLITE_OK)
    return;
  refuse_partial_rows(db);
  const auto applied = applied_checksums(db);
  // A file written by a later build holds versions this build does not know: touch nothing.
  for (const auto& [version, checksum] : applied) {
    bool known = false;
    for (const auto& m : list) known = known || m.version == version;
    if (!known)
      throw MigrationError("migration " + std::to_string(version) +
                           " was previously applied but is missing in the resolved migrations");
  }
}

void run_migrations(sqlite3* db, const std::vector<Migration>& list) {
  create_table(db);
  check_known_migrations(db, list);
  // Read once and not refreshed in the loop. A version that another connection records meanwhile
  // still looks pending here, and apply settles it under the lock.
  const auto applied = applied_checksums(db);
  for (const auto& m : list) {
    const std::string checksum = migration_checksum(m.sql);
    const auto found = applied.find(m.version);
    if (found == applied.end()) {
      // The result is not needed: true or false, the version is now recorded with this checksum.
      apply(db, m, checksum);
    } else if (found->second != checksum) {
      throw MigrationError("migration " + std::to_string(m.version) + " was previously applied but has been modified");
    }
  }
}

}  // namespace mb
