// Baselines for the database benchmarks, printed as one JSON object:
//   sql_bench <database file>   the same selects as bench/sql_bridge.mjs, run directly on SQLite
//                               (reading every value, and reading them into the same JSON text the
//                               plugin answers) and through the sql plugin in this process (no
//                               transport), plus the 27 migrations of a new file.
#include <glib.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/migration_runner.hpp"
#include "framework/commands/invoke.hpp"
#include "plugins/sql.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace mb;

const char* kOneRow = "SELECT * FROM bench_rows WHERE id = 5000";
const char* kAllRows = "SELECT * FROM bench_rows";

template <class F>
double median_ms(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Reads every column of every row, as any caller of SQLite must.
std::size_t direct_select(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  std::size_t bytes = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      if (sqlite3_column_type(stmt, i) == SQLITE_TEXT)
        bytes += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))).size();
      else
        bytes += static_cast<std::size_t>(sqlite3_column_double(stmt, i) != 0);
    }
  sqlite3_finalize(stmt);
  return bytes;
}

void append_json_string(std::string& out, const char* s) {
  out += '"';
  const char* plain = s;  // start of the run copied as it is
  for (; *s; ++s) {
    const auto c = static_cast<unsigned char>(*s);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(plain, s);
    plain = s + 1;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    }
  }
  out.append(plain, s);
  out += '"';
}

// What any program reading these rows into JSON text must do at least: each row an object of its
// columns, names and texts escaped, numbers in their shortest form (reals by the JSON library's own
// writer, as the plugin's). Written for the benchmark's table only (no blobs, no infinities).
std::string direct_json(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  std::string out = "[";
  const int columns = sqlite3_column_count(stmt);
  char number[64];
  for (bool first = true; sqlite3_step(stmt) == SQLITE_ROW; first = false) {
    out += first ? "{" : ",{";
    for (int i = 0; i < columns; ++i) {
      if (i) out += ',';
      append_json_string(out, sqlite3_column_name(stmt, i));
      out += ':';
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
          out.append(number, std::to_chars(number, number + sizeof number, sqlite3_column_int64(stmt, i)).ptr);
          break;
        case SQLITE_FLOAT:
          out.append(number, nlohmann::detail::to_chars(number, number + sizeof number, sqlite3_column_double(stmt, i)));
          break;
        case SQLITE_TEXT:
          append_json_string(out, reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
          break;
        default:
          out += "null";
      }
    }
    out += '}';
  }
  out += ']';
  sqlite3_finalize(stmt);
  return out;
}

// One call through the plugin, answered on this thread's main loop as the page's text, the way the
// window's transport receives it.
std::string plugin_call(const Invoker& invoker, const std::string& command, json args) {
  bool answered = false;
  std::string text;
  Call call;
  call.name = "plugin:sql|" + command;
  call.args = std::move(args);
  call.reply = ReplyOnce([&](ojson v) { text = ok_envelope(v.dump()), answered = true; },
                         [](std::string e) {
                           std::fprintf(stderr, "%s\n", e.c_str());
                           std::exit(1);
                         },
                         [&](AnswerText t) { text = std::move(t).page_text(), answered = true; });
  invoker.dispatch(std::move(call));
  while (!answered) g_main_context_iteration(nullptr, TRUE);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sql_bench <database file>\n");
    return 2;
  }
  const std::filesystem::path file = argv[1];
  g_main_context_acquire(nullptr);

  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  const double direct_one = median_ms(200, [&] { direct_select(db, kOneRow); });
  const double direct_all = median_ms(15, [&] { direct_select(db, kAllRows); });
  const double direct_json_all = median_ms(15, [&] { direct_json(db, kAllRows); });
  const std::string direct_text = direct_json(db, kAllRows);
  sqlite3_close(db);

  CommandRegistry registry;
  registry.add(sql_commands(file.parent_path(), migration_list()));
  Invoker invoker(registry);
  plugin_call(invoker, "load", {{"db", kDatabaseAddress}});
  auto select = [&](const char* sql) {
    return plugin_call(invoker, "select", {{"db", kDatabaseAddress}, {"query", sql}, {"values", json::array()}});
  };
  const double plugin_one = median_ms(200, [&] { select(kOneRow); });
  const double plugin_all = median_ms(15, [&] { select(kAllRows); });
  const std::string answer = select(kAllRows);
  // The comparison holds only if both write the same text.
  if (answer != "{\"ok\":" + direct_text + "}") {
    std::fprintf(stderr, "sql_bench: the plugin's answer differs from the direct JSON text\n");
    return 1;
  }

  const auto scratch = file.parent_path() / "migrations-bench.db";
  const auto list = migration_list();
  const double migrations = median_ms(7, [&] {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(scratch.string() + suffix);
    sqlite3* fresh = nullptr;
    sqlite3_open(scratch.c_str(), &fresh);
    sqlite3_exec(fresh, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr);
    run_migrations(fresh, list);
    sqlite3_close(fresh);
  });
  std::filesystem::remove(scratch);

  std::printf(
      "{\"direct_one_ms\":%.4f,\"direct_all_ms\":%.3f,\"direct_json_all_ms\":%.3f,\"plugin_one_ms\":%.4f,"
      "\"plugin_all_ms\":%.3f,\"all_rows_answer_bytes\":%zu,\"migrations_ms\":%.2f}\n",
      direct_one, direct_all, direct_json_all, plugin_one, plugin_all, direct_text.size(), migrations);
  return 0;
}
