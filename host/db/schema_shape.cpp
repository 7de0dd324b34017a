#include "db/schema_shape.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "db/migration_runner.hpp"
#include "framework/commands/excerpt.hpp"

namespace mb {

namespace {

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Every row of `sql` (with `text` bound to ?1 when given), each cell typed so that NULL, a number
// and a text of the same digits never compare equal.
std::vector<SchemaRow> read_rows(sqlite3* db, const char* sql, const std::string* text = nullptr) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  Stmt stmt(raw);
  if (text) sqlite3_bind_text(raw, 1, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
  std::vector<SchemaRow> rows;
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    SchemaRow row;
    for (int i = 0, n = sqlite3_column_count(raw); i < n; ++i) {
      const int type = sqlite3_column_type(raw, i);
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(raw, i));
      row.push_back(std::to_string(type) + ":" + std::string(bytes ? bytes : "", sqlite3_column_bytes(raw, i)));
    }
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  return rows;
}

bool separates(char c) { return c == '(' || c == ')' || c == ',' || c == ';'; }

// SQLite keeps a CREATE statement's text as it was written. The same statement written by another
// hand (the bookkeeping table of an earlier runner, on one line) differs only in white space,
// comments and the case of keywords and names, none of which SQLite reads: those are evened out.
// Quoted names and texts are kept byte for byte.
std::string normalized_sql(std::string_view sql) {
  std::string out;
  bool space = false;
  auto emit = [&](char c) {
    if (space && !out.empty() && !separates(out.back()) && !separates(c)) out += ' ';
    space = false;
    out += c;
  };
  for (std::size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      space = true;
      ++i;
    } else if (sql.substr(i, 2) == "--") {
      i = std::min(sql.find('\n', i), sql.size());
      space = true;
    } else if (sql.substr(i, 2) == "/*") {
      const auto end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
      space = true;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      emit(c);
      // A doubled closing quote stands for itself inside the quotes.
      for (++i; i < sql.size(); ++i) {
        out += sql[i];
        if (sql[i] != close) continue;
        if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
          out += sql[++i];
          continue;
        }
        ++i;
        break;
      }
    } else {
      emit(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
      ++i;
    }
  }
  return out;
}

// SQLite's own statistics tables, as ANALYZE makes them, text for text. Any other table of such a
// name, or one of these names defined otherwise, is part of the schema (and so differs). Compared
// with IS, so that a NULL in a crafted row never makes the condition unknown.
constexpr std::string_view kStatisticsTables =
    "((name IS 'sqlite_stat1' AND sql IS 'CREATE TABLE sqlite_stat1(tbl,idx,stat)')"
    " OR (name IS 'sqlite_stat4' AND sql IS 'CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)'))";

std::vector<SchemaRow> read_objects(sqlite3* db) {
  const std::string sql = "SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE NOT (type IS 'table' AND " +
                          std::string(kStatisticsTables) + ") ORDER BY type, name";
  auto rows = read_rows(db, sql.c_str());
  const std::string text_type = std::to_string(SQLITE_TEXT) + ":";
  for (auto& row : rows)
    if (row[3].starts_with(text_type))
      row[3] = text_type + normalized_sql(std::string_view(row[3]).substr(text_type.size()));
  return rows;
}

std::vector<SchemaRow> read_columns(sqlite3* db) {
  std::vector<SchemaRow> out;
  const std::string sql =
      "SELECT name FROM sqlite_schema WHERE type = 'table' AND NOT " + std::string(kStatisticsTables) + " ORDER BY name";
  for (const auto& table : read_rows(db, sql.c_str())) {
    // The cell is "<type>:<name>"; the pragma takes the bare name, bound.
    const std::string name = table.front().substr(table.front().find(':') + 1);
    for (auto& row : read_rows(db, "SELECT * FROM pragma_table_xinfo(?1) ORDER BY cid", &name)) {
      row.insert(row.begin(), table.front());
      out.push_back(std::move(row));
    }
  }
  return out;
}

std::string describe_row(const SchemaRow& row) {
  std::string out;
  for (const auto& cell : row) out += (out.empty() ? "" : " | ") + cell;
  return excerpt(out);
}

// The first row of one list missing from the other, as "extra …" or "missing …".
std::optional<std::string> first_difference(const std::vector<SchemaRow>& have, const std::vector<SchemaRow>& want) {
  for (const auto& row : have)
    if (std::find(want.begin(), want.end(), row) == want.end()) return "extra " + describe_row(row);
  for (const auto& row : want)
    if (std::find(have.begin(), have.end(), row) == have.end()) return "missing " + describe_row(row);
  if (have != want) return std::string("objects in another order");
  return std::nullopt;
}

}  // namespace

SchemaShape schema_shape(sqlite3* db) { return {read_objects(db), read_columns(db)}; }

SchemaShape fresh_schema_shape(const std::vector<Migration>& migrations) {
  sqlite3* raw = nullptr;
  if (sqlite3_open(":memory:", &raw) != SQLITE_OK) {
    sqlite3_close(raw);
    throw std::runtime_error("cannot open a database in memory");
  }
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  run_migrations(db.get(), migrations);
  return schema_shape(db.get());
}

std::optional<std::string> schema_difference(sqlite3* db, const SchemaShape& expected) {
  if (auto objects = first_difference(read_objects(db), expected.objects)) return objects;
  return first_difference(read_columns(db), expected.columns);
}

}  // namespace mb
