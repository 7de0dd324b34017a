#pragma once
// One SQLite connection and the thread that owns it. Every use of the handle runs on that
// thread, in the order it was submitted, so a "BEGIN" sent as its own call and the statements
// after it meet the same connection, and the interface's calls keep their order.
#include <sqlite3.h>

#include <filesystem>
#include <vector>

#include "db/migrations.hpp"
#include "framework/commands/call.hpp"
#include "framework/platform/unique_function.hpp"
#include "framework/platform/worker_queue.hpp"

namespace mb {

// The kind of a failure SQLite answered with this (primary or extended) result code.
FailureKind kind_of_sqlite(int code);

class SqlConnection {
 public:
  explicit SqlConnection(std::filesystem::path file);
  // Runs what is still queued, closes the handle and joins the thread.
  ~SqlConnection();
  SqlConnection(const SqlConnection&) = delete;
  SqlConnection& operator=(const SqlConnection&) = delete;

  // Work answers its own call. One that throws is logged and dropped, and the connection goes on
  // with the next: the reply it held answers with the no-answer text as it goes.
  using Work = UniqueFunction<void(SqlConnection&)>;
  void submit(Work work);

  // The operations below run on the connection's thread only (inside submitted work).
  // They throw CommandError with the text the caller sees.

  // Opens the file (creating it and its folder), in write-ahead-log mode with foreign keys
  // enforced, and applies the pending migrations. A handle already open is closed first;
  // after a failure the connection stays closed.
  void open(const std::vector<Migration>& migrations);
  void close();
  bool is_open() const { return db_ != nullptr; }
  // [rows changed, last inserted row id] after running every statement of `query`.
  json execute(const std::string& query, const json& values);
  // The rows of every statement of `query`, in order, as the JSON text of the answer: written
  // here, on the connection's thread, so that a large answer never holds the main loop.
  AnswerText select(const std::string& query, const json& values);
  // Runs each {query, rows} of `statements` in order, the query once for each list of values in
  // `rows`, as `execute` would, under one savepoint: all of them, or at the first failure none.
  // Answers one [rows changed, last inserted row id] per run, in order; a failure names the
  // failing run by its index in that answer. A batch neither opens nor ends a transaction: it
  // joins the caller's, or commits on its own.
  json execute_batch(const json& statements);

 // What the connection's authorizer needs to know of the statement text being run.
  struct AuthorizerState {
    bool in_savepoint = false;    // a text of several statements is running under its savepoint
    bool saw_transaction = false;  // the statement just prepared opens or ends a transaction
  };

 private:
  // With `keep`, a text of exactly one statement leaves its prepared statement there (the caller
  // finalizes it) instead of finalizing it.
  void run_statements(const std::string& query, const json& values, std::string* answer, std::int64_t* changed,
                      sqlite3_stmt** keep = nullptr);
  // Runs again a statement `run_statements` kept, with new values.
  void run_again(sqlite3_stmt* stmt, const json& values, std::int64_t* changed);

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  AuthorizerState auth_;
  // Last: its one thread is joined before the members it uses go.
  WorkerQueue queue_;
};

}  // namespace mb
