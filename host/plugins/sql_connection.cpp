#include "plugins/sql_connection.hpp"

#include "db/hardening.hpp"

#include <glib.h>

#include <memory>
#include <optional>
#include <system_error>

#include "db/migration_runner.hpp"
#include "framework/platform/digest.hpp"
#include "framework/commands/excerpt.hpp"
#include "framework/platform/files.hpp"
#include "plugins/sql_values.hpp"

namespace mb {

FailureKind kind_of_sqlite(int code) {
  // A trigger's RAISE is the schema's own refusal, in its own words, not a rule of the row's.
  if (code == SQLITE_CONSTRAINT_TRIGGER) return FailureKind::database;
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return FailureKind::busy;
    case SQLITE_FULL: return FailureKind::disk_full;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return FailureKind::damaged;
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH: return FailureKind::constraint;
    case SQLITE_TOOBIG: return FailureKind::too_large;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH: return FailureKind::denied;
    case SQLITE_CANTOPEN: return FailureKind::not_found;
    case SQLITE_IOERR: return FailureKind::failed;
    default: return FailureKind::database;
  }
}

namespace {

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// The page may run any SQL on its own database, but never reach another file: ATTACH (and
// VACUUM INTO, which attaches its target) is refused. fts3_tokenizer hands out, and takes, raw
// pointers into the library: reading one leaks an address, writing one lets a crafted table
// crash the process.
// Inside a text of several statements, which runs under a savepoint of its own, the text may not
// end or open a transaction itself.
int authorize(void* data, int action, const char*, const char* function, const char*, const char*) {
  auto* state = static_cast<SqlConnection::AuthorizerState*>(data);
  if (action == SQLITE_ATTACH || action == SQLITE_DETACH) return SQLITE_DENY;
  if (action == SQLITE_FUNCTION && function && sqlite3_stricmp(function, "fts3_tokenizer") == 0) return SQLITE_DENY;
  if (action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT) {
    state->saw_transaction = true;
    if (state->in_savepoint) return SQLITE_DENY;
  }
  return SQLITE_OK;
}

// sha256(text): the key of a picture data URL's derived files, as the host names them. A start
// asks which report copies are missing with the keys alone, so no photo crosses the bridge for it.
void sha256_function(sqlite3_context* context, int, sqlite3_value** values) {
  if (sqlite3_value_type(values[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  const int size = sqlite3_value_bytes(values[0]);
  try {
    const std::string key = sha256_hex(std::string_view(text ? text : "", static_cast<std::size_t>(size)));
    sqlite3_result_text(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  } catch (const std::exception& e) {
    sqlite3_result_error(context, e.what(), -1);
  }
}

constexpr int kBusyTimeoutMs = 5000;

// SQLite's text may quote a piece of the statement ("near "…": syntax error", "no such table: …"),
// and the page's statement may be of any size.
CommandError statement_error(sqlite3* db) {
  return CommandError(kind_of_sqlite(sqlite3_extended_errcode(db)), excerpt(sqlite3_errmsg(db)));
}

// Bounds of one answer: beyond them the call fails instead of building an answer that would hold
// the interface (and the memory of both processes) for seconds. The page parses the whole text at
// once, so a few tens of megabytes is already seconds of a frozen window.
constexpr std::size_t kMaxAnswerRows = 500'000;
constexpr std::size_t kMaxAnswerBytes = 32u << 20;

std::string too_large_text() {
  return "résultat trop volumineux : plus de " + std::to_string(kMaxAnswerRows) + " lignes ou de " +
         std::to_string(kMaxAnswerBytes >> 20) + " Mo ; restreignez la requête";
}

// What a row adds to the answer, roughly: its values' bytes plus a little for each cell.
std::size_t row_bytes(sqlite3_stmt* stmt) {
  std::size_t n = 0;
  for (int i = 0, count = sqlite3_column_count(stmt); i < count; ++i)
    n += static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)) + 16;
  return n;
}

constexpr const char* kNulText = "requête refusée : le texte contient un caractère nul";
constexpr const char* kStuckText = "requête refusée : le texte ne peut pas être lu jusqu'au bout";

// True when something other than white space follows (another statement, or a comment).
bool has_more(const char* tail, const char* end) {
  for (; tail < end; ++tail)
    if (!g_ascii_isspace(*tail)) return true;
  return false;
}

// A text of several statements runs as a whole or not at all.
class Savepoint {
 public:
  Savepoint(sqlite3* db, bool& active) : db_(db), active_(active) {
    if (sqlite3_exec(db_, "SAVEPOINT mb_call", nullptr, nullptr, nullptr) != SQLITE_OK)
      throw statement_error(db_);
    active_ = true;
  }
  ~Savepoint() {
    if (!db_) return;
    active_ = false;
    sqlite3_exec(db_, "ROLLBACK TO mb_call", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "RELEASE mb_call", nullptr, nullptr, nullptr);
  }
  void release() {
    active_ = false;
    if (sqlite3_exec(db_, "RELEASE mb_call", nullptr, nullptr, nullptr) != SQLITE_OK)
      throw statement_error(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_;
  bool& active_;
};

// The database and its log files are the user's alone. SQLite gives the log files the mode of the
// database file, so creating that one private is enough; files an older build left open to
// others are closed.
void keep_private(const std::filesystem::path& file) {
  try {
    open_for_writing(file, WriteMode::CreateNew);
  } catch (const std::system_error&) {
    // There already, or its folder cannot be written: SQLite's own open then tells.
  }
  constexpr auto kPrivate = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::permissions(file.string() + suffix, kPrivate, ec);
}

}  // namespace

SqlConnection::SqlConnection(std::filesystem::path file) : file_(std::move(file)), queue_("sql", 1) {}

// The handle is closed on its own thread, after the work queued before: the queue runs what it
// holds before it joins.
SqlConnection::~SqlConnection() {
  queue_.push([this] { close(); });
}

void SqlConnection::submit(Work work) {
  queue_.push([this, work = std::move(work)]() mutable { work(*this); });
}

void SqlConnection::open(const std::vector<Migration>& migrations) {
  close();
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  if (ec) throw CommandError(kind_of_errno(ec.value()), "unable to open database file: " + ec.message());
  keep_private(file_);

  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  auto fail = [&db](int code, std::string text) {
    sqlite3_close_v2(db);
    throw CommandError(kind_of_sqlite(code), std::move(text));
  };
  if (rc != SQLITE_OK) fail(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  harden_connection(db);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // A file that another (newer) build wrote is refused before anything, the journal mode
  // included, changes it.
  try {
    check_known_migrations(db, migrations);
  } catch (const MigrationError& e) {
    // Unknown or altered bookkeeping: the file is not one this build can take.
    fail(SQLITE_CORRUPT, e.what());
  }
  if (sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr) != SQLITE_OK)
    fail(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
  // Direct only: a view or trigger of a synced or restored file cannot call it.
  sqlite3_create_function(db, "sha256", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                          sha256_function, nullptr, nullptr);
  sqlite3_set_authorizer(db, authorize, &auth_);
  // A fresh file takes every migration, each committed on its own: without waiting for the disk at
  // each commit. Each stays atomic; one lost to a power cut is applied again by the next opening.
  // The page's own writes wait for the disk again.
  sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  try {
    run_migrations(db, migrations);
  } catch (const MigrationError& e) {
    fail(sqlite3_extended_errcode(db), e.what());
  }
  if (sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK)
    fail(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
  // The page's first lastInsertId must not be the bookkeeping's.
  sqlite3_set_last_insert_rowid(db, 0);
  db_ = db;
}

void SqlConnection::close() {
  if (!db_) return;
  // An interface transaction left open (a page reloaded between BEGIN and COMMIT) is undone.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqlConnection::run_statements(const std::string& query, const json& values, std::string* answer,
                                   std::int64_t* changed, sqlite3_stmt** keep) {
  // SQLite stops reading a text at a NUL and hands back the NUL as the rest to run: the loop below
  // would prepare that rest for ever. Such a text is no statement the page meant.
  if (query.find('\0') != std::string::npos) throw CommandError(FailureKind::invalid, kNulText);
  const char* tail = query.c_str();
  const char* const end = tail + query.size();
  // A text that begins by opening or ending a transaction manages its transaction itself.
  std::optional<Savepoint> whole;
  bool first = true, caller_transaction = false;
  std::size_t rows = 0, statements = 0;
  Stmt last;
  while (tail < end) {
    sqlite3_stmt* raw = nullptr;
    const char* next = nullptr;
    auth_.saw_transaction = false;
    if (sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &raw, &next) != SQLITE_OK)
      throw statement_error(db_);
    // Whatever the text holds, each turn must consume some of it, or the connection would spin
    // here and never answer another call.
    if (!next || next <= tail) {
      sqlite3_finalize(raw);
      throw CommandError(FailureKind::busy, kStuckText);
    }
    tail = next;
    if (!raw) continue;  // white space or a comment after the last statement
    last.reset(raw);
    ++statements;
    if (first) caller_transaction = auth_.saw_transaction;
    first = false;
    // Inside a batch the batch's own savepoint already holds the text together.
    if (!whole && !caller_transaction && !auth_.in_savepoint && has_more(tail, end)) whole.emplace(db_, auth_.in_savepoint);
    bind_values(raw, values);
    std::optional<RowWriter> writer;
    if (answer) writer.emplace(raw);
    const auto before = sqlite3_total_changes64(db_);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
      if (!writer) continue;
      // The stored size is a floor of the row's text (a blob's text is up to four times its
      // bytes): a row that cannot fit is refused before it is written, and the text written so
      // far is what the cap counts.
      if (rows >= kMaxAnswerRows || answer->size() + row_bytes(raw) > kMaxAnswerBytes)
        throw CommandError(FailureKind::too_large, too_large_text());
      if (rows++) *answer += ',';
      writer->write_row(*answer);
      if (answer->size() > kMaxAnswerBytes) throw CommandError(FailureKind::too_large, too_large_text());
    }
    if (rc != SQLITE_DONE) throw statement_error(db_);
    // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE, also across later
    // statements that change nothing (CREATE, SELECT…): count it only when this one changed rows.
    if (sqlite3_total_changes64(db_) != before) *changed += sqlite3_changes64(db_);
  }
  if (whole) whole->release();
  if (keep && statements == 1) *keep = last.release();
}

void SqlConnection::run_again(sqlite3_stmt* stmt, const json& values, std::int64_t* changed) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  bind_values(stmt, values);
  const auto before = sqlite3_total_changes64(db_);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) throw statement_error(db_);
  if (sqlite3_total_changes64(db_) != before) *changed += sqlite3_changes64(db_);
}

json SqlConnection::execute(const std::string& query, const json& values) {
  std::int64_t changed = 0;
  run_statements(query, values, nullptr, &changed);
  return json::array({changed, sqlite3_last_insert_rowid(db_)});
}

json SqlConnection::execute_batch(const json& statements) {
  json results = json::array();
  if (statements.empty()) return results;
  Savepoint whole(db_, auth_.in_savepoint);
  for (const json& statement : statements) {
    const std::string& query = statement.at("query").get_ref<const std::string&>();
    // A query run for several lists of values (a merge's inserts) is prepared once. Finalized
    // before the savepoint ends.
    Stmt prepared;
    for (const json& values : statement.at("rows")) {
      std::int64_t changed = 0;
      try {
        if (prepared) {
          run_again(prepared.get(), values, &changed);
        } else {
          sqlite3_stmt* kept = nullptr;
          run_statements(query, values, nullptr, &changed, &kept);
          prepared.reset(kept);
        }
      } catch (const CommandError& e) {
        throw CommandError(e.kind(), "statement " + std::to_string(results.size()) + ": " + e.what());
      }
      results.push_back(json::array({changed, sqlite3_last_insert_rowid(db_)}));
    }
  }
  whole.release();
  return results;
}

AnswerText SqlConnection::select(const std::string& query, const json& values) {
  AnswerText answer;
  answer.out() += '[';
  std::int64_t changed = 0;
  run_statements(query, values, &answer.out(), &changed);
  answer.out() += ']';
  return answer;
}

}  // namespace mb
