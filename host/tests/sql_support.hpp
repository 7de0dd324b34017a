#pragma once
// Helpers for the database suites: temporary folders, a direct SQLite handle and the sql plugin
// driven through the real dispatch.
#include <glib.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "db/migration_runner.hpp"
#include "framework/commands/invoke.hpp"
#include "plugins/sql.hpp"

namespace mb::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirabou-db-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file's bytes, and a file written with bytes (its folders made).
inline std::string bytes_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A plain connection for setting up files and looking at them from outside the plugin.
class Db {
 public:
  explicit Db(const std::filesystem::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    exec("PRAGMA foreign_keys = ON");
  }
  ~Db() { sqlite3_close_v2(db_); }
  sqlite3* get() const { return db_; }

  void exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << error;
      sqlite3_free(error);
    }
  }
  // The text of SQLite's error, or "" when the statements succeed.
  std::string try_exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return "";
    std::string text = error;
    sqlite3_free(error);
    return text;
  }
  // Each row as its cells joined by '|', NULL written as "NULL".
  std::vector<std::string> rows(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return out;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (i) row += '|';
        const auto* t = sqlite3_column_text(stmt, i);
        row += t ? reinterpret_cast<const char*>(t) : "NULL";
      }
      out.push_back(row);
    }
    sqlite3_finalize(stmt);
    return out;
  }
  std::string value(const std::string& sql) {
    auto r = rows(sql);
    return r.empty() ? "<no row>" : r.front();
  }

 private:
  sqlite3* db_ = nullptr;
};

// The migration list cut after `count` entries (list order).
inline std::vector<Migration> first_migrations(std::size_t count) {
  auto list = migration_list();
  list.resize(count);
  return list;
}

struct Outcome {
  std::optional<ojson> value;
  std::optional<std::string> error;  // the failure's detail
  std::string kind;                  // and its kind's name
};

// Dispatches every call (a command name and its arguments) through `registry` as the window's
// bridge does, before waiting for any answer; turns the main loop until all are answered.
inline std::vector<Outcome> dispatch_calls(const CommandRegistry& registry,
                                           const std::vector<std::pair<std::string, json>>& calls,
                                           int seconds = 20) {
  Invoker invoker(registry);
  auto outs = std::make_shared<std::vector<Outcome>>(calls.size());
  auto answered = std::make_shared<std::size_t>(0);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    Call c;
    c.name = calls[i].first;
    c.args = calls[i].second;
    c.reply = ReplyOnce([outs, answered, i](ojson v) { (*outs)[i].value = std::move(v), ++*answered; },
                        [outs, answered, i](Failure f) {
                          (*outs)[i].kind = kind_name(f.kind);
                          (*outs)[i].error = std::move(f.detail), ++*answered;
                        });
    invoker.dispatch(std::move(c));
  }
  const gint64 deadline = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
  while (*answered < calls.size() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(*answered, calls.size()) << "calls never answered";
  return *outs;
}

// The sql plugin over a temporary folder, called through the real dispatch and grant check.
class SqlHost {
 public:
  explicit SqlHost(std::vector<Migration> migrations = migration_list()) : folder_(dir_.path()) {
    // Holding the main context makes the plugin's threads queue their answers to it, as they
    // do under the window's main loop.
    g_main_context_acquire(nullptr);
    registry_.add(sql_commands(folder_, std::move(migrations)));
  }
  // Over folders the test has set up, with the database opened as `opening` says.
  SqlHost(std::filesystem::path folder, std::filesystem::path local, SqlOpening opening,
          std::vector<Migration> migrations = migration_list())
      : folder_(std::move(folder)) {
    g_main_context_acquire(nullptr);
    registry_.add(sql_commands(folder_, std::move(migrations), std::move(local), opening));
  }
  ~SqlHost() {
    registry_ = CommandRegistry();  // joins the connection threads first
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_context_release(nullptr);
  }
  std::filesystem::path file() const { return folder_ / "mirabou.db"; }

  Outcome call(const std::string& command, json args) { return batch({{command, std::move(args)}}).front(); }

  // Dispatches every call before waiting for any answer.
  std::vector<Outcome> batch(std::vector<std::pair<std::string, json>> calls) {
    for (auto& c : calls) c.first = "plugin:sql|" + c.first;
    return dispatch_calls(registry_, calls);
  }
  // Dispatches a call whose reply the test makes itself; the test runs the main loop.
  void dispatch(Call call) { Invoker(registry_).dispatch(std::move(call)); }

  Outcome load() { return call("load", {{"db", kDatabaseAddress}}); }
  Outcome execute(const std::string& query, json values = json::array()) {
    return call("execute", {{"db", kDatabaseAddress}, {"query", query}, {"values", std::move(values)}});
  }
  Outcome select(const std::string& query, json values = json::array()) {
    return call("select", {{"db", kDatabaseAddress}, {"query", query}, {"values", std::move(values)}});
  }
  // The rows of a select that must succeed.
  ojson rows(const std::string& query, json values = json::array()) {
    Outcome o = select(query, std::move(values));
    EXPECT_FALSE(o.error) << query << ": " << o.error.value_or("");
    return o.value.value_or(ojson::array());
  }
  // The answer of a select as it leaves the host, before any transport wraps it.
  std::string answer_text(const std::string& query) {
    std::optional<std::string> text, error;
    Call c;
    c.name = "plugin:sql|select";
    c.args = {{"db", kDatabaseAddress}, {"query", query}, {"values", json::array()}};
    c.reply = ReplyOnce([&](ojson v) { text = "value, not text: " + v.dump(); }, [&](std::string e) { error = e; },
                        [&](AnswerText t) { text = std::string(t.value()); });
    dispatch(std::move(c));
    const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (!text && !error && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    EXPECT_FALSE(error) << query << ": " << error.value_or("");
    return text.value_or("");
  }

 private:
  TempDir dir_;
  std::filesystem::path folder_;
  CommandRegistry registry_;
};

}  // namespace mb::test
