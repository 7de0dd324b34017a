#pragma once
// How values cross between the interface's JSON and SQLite: binding a call's `values` to a
// statement's placeholders, and turning result rows back into JSON objects.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "framework/call.hpp"

namespace mb {

// Binds `values` (a JSON array) to the placeholders of `stmt`. "$k" and "?k" take the k-th
// value, a bare "?" the next one; binding stops at the first placeholder past the values, which
// leaves it and the later ones NULL. Strings bind as TEXT, every number as REAL, null as NULL,
// booleans, arrays and objects as their JSON text. Throws CommandError for named placeholders.
void bind_values(sqlite3_stmt* stmt, const json& values);

// Reads the current row of `stmt` into an object keyed by column name, in column order.
class RowDecoder {
 public:
  explicit RowDecoder(sqlite3_stmt* stmt);
  // Throws CommandError("unsupported datatype: …") for a declared type it cannot read.
  ojson row() const;

 private:
  sqlite3_stmt* stmt_;
  std::vector<std::string> names_;
};

}  // namespace mb
