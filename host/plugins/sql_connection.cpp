#include "plugins/sql_connection.hpp"

#include <iostream>
#include <memory>
#include <optional>

#include "db/migration_runner.hpp"
#include "plugins/sql_values.hpp"

namespace mb {

namespace {

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// The page may run any SQL on its own database, but never reach another file: ATTACH (and
// VACUUM INTO, which attaches its target) is refused.
int authorize(void*, int action, const char*, const char*, const char*, const char*) {
  return action == SQLITE_ATTACH || action == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
}

constexpr int kBusyTimeoutMs = 5000;

}  // namespace

SqlConnection::SqlConnection(std::filesystem::path file) : file_(std::move(file)), thread_([this] { serve(); }) {}

SqlConnection::~SqlConnection() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_one();
  thread_.join();
}

void SqlConnection::submit(Work work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  ready_.notify_one();
}

void SqlConnection::serve() {
  for (;;) {
    Work work;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) break;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // The one catch-all of the connection's thread: no failure of a work item may end the process.
    try {
      work(*this);
    } catch (const std::exception& e) {
      std::cerr << "[sql] unexpected failure: " << e.what() << "\n";
    } catch (...) {
      std::cerr << "[sql] unexpected failure of an unknown kind\n";
    }
  }
  close();
}

void SqlConnection::open(const std::vector<Migration>& migrations) {
  close();
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  if (ec) throw CommandError("unable to open database file: " + ec.message());

  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  auto fail = [&db](std::string text) {
    sqlite3_close_v2(db);
    throw CommandError(std::move(text));
  };
  if (rc != SQLITE_OK) fail(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr) != SQLITE_OK)
    fail(sqlite3_errmsg(db));
  sqlite3_set_authorizer(db, authorize, nullptr);
  try {
    run_migrations(db, migrations);
  } catch (const MigrationError& e) {
    fail(e.what());
  }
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

void SqlConnection::run_statements(const std::string& query, const json& values, ojson* rows, std::int64_t* changed) {
  const char* tail = query.c_str();
  const char* const end = tail + query.size();
  while (tail < end) {
    sqlite3_stmt* raw = nullptr;
    const char* next = nullptr;
    if (sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &raw, &next) != SQLITE_OK)
      throw CommandError(sqlite3_errmsg(db_));
    tail = next;
    if (!raw) continue;  // white space or a comment after the last statement
    Stmt stmt(raw);
    bind_values(raw, values);
    std::optional<RowDecoder> decoder;
    if (rows) decoder.emplace(raw);
    const auto before = sqlite3_total_changes64(db_);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
      if (decoder) rows->push_back(decoder->row());
    if (rc != SQLITE_DONE) throw CommandError(sqlite3_errmsg(db_));
    // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE, also across later
    // statements that change nothing (CREATE, SELECT…): count it only when this one changed rows.
    if (sqlite3_total_changes64(db_) != before) *changed += sqlite3_changes64(db_);
  }
}

json SqlConnection::execute(const std::string& query, const json& values) {
  std::int64_t changed = 0;
  run_statements(query, values, nullptr, &changed);
  return json::array({changed, sqlite3_last_insert_rowid(db_)});
}

ojson SqlConnection::select(const std::string& query, const json& values) {
  ojson rows = ojson::array();
  std::int64_t changed = 0;
  run_statements(query, values, &rows, &changed);
  return rows;
}

}  // namespace mb
