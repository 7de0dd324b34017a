#pragma once
// The shape of a database's schema, to tell a file brought up to date by this build from one that
// carries anything else: every table, index, trigger and view as sqlite_schema holds it (type, name,
// table and SQL text), and every column of every table as `pragma table_xinfo` gives it. Two files
// have the same schema exactly when their shapes are equal, byte for byte.
//
// Migrating an older file runs the same SQL texts in the same order as a fresh run, so its shape
// is the fresh one: any difference was put there by something other than this program.
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "db/migrations.hpp"

namespace mb {

// One row of sqlite_schema or of table_xinfo, each cell as its SQLite type and its bytes.
using SchemaRow = std::vector<std::string>;

struct SchemaShape {
  std::vector<SchemaRow> objects;  // sqlite_schema, by type and name
  std::vector<SchemaRow> columns;  // the table's name, then its table_xinfo row; by table and cid
  bool operator==(const SchemaShape&) const = default;
};

// SQLite's statistics tables, made by ANALYZE, are left out when they are exactly what ANALYZE
// makes (sqlite_stat1 and sqlite_stat4, with their own definitions): they hold neither code nor
// the program's data. Any other table named like them counts. Both throw std::runtime_error when
// the schema cannot be read.
SchemaShape schema_shape(sqlite3* db);
SchemaShape fresh_schema_shape(const std::vector<Migration>& migrations);

// The first difference between the schema of `db` and `expected`, told for the log, or nothing.
// The columns are read only once the objects match, so nothing of a foreign table (a virtual one
// among them) is ever run.
std::optional<std::string> schema_difference(sqlite3* db, const SchemaShape& expected);

}  // namespace mb
