#pragma once
// How values cross between the interface's JSON and SQLite: binding a call's `values` to a
// statement's placeholders, and writing result rows back as JSON text.
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "framework/commands/call.hpp"

namespace mb {

// Binds `values` (a JSON array) to the placeholders of `stmt`. "$k" and "?k" take the k-th
// value, a bare "?" the next one; binding stops at the first placeholder past the values, which
// leaves it and the later ones NULL. Strings bind as TEXT, every number as REAL, null as NULL,
// booleans, arrays and objects as their JSON text. Throws CommandError for named placeholders.
void bind_values(sqlite3_stmt* stmt, const json& values);

// Writes rows of `stmt` straight into an answer's JSON text, each as an object keyed by column
// name in column order; a repeated name keeps its first position and takes the later column's
// value. Values follow the column's declared type (see sql_values.cpp).
class RowWriter {
 public:
  explicit RowWriter(sqlite3_stmt* stmt);
  // Appends the current row's object to `out`. Throws CommandError("unsupported datatype: …") when
  // a value sits in a column whose declared type it cannot read.
  void write_row(std::string& out) const;

  enum class Kind : unsigned char;

 private:
  struct Field {
    std::string key;  // `"name":`, written once per statement
    int column;       // the column whose value the field takes
  };
  sqlite3_stmt* stmt_;
  std::vector<Field> fields_;
  std::vector<Kind> kinds_;                // by column
  std::vector<std::string> unsupported_;   // by column: the error text, or "" when readable
};

}  // namespace mb
