#pragma once
// Brings a database up to the migration list and records what was applied in a bookkeeping
// table inside the same file.
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/migrations.hpp"

namespace mb {

// The bookkeeping table. Its name is part of every database file written: it never changes.
inline constexpr const char* kMigrationTable = "_schema_migrations";

// The run's refusals and failures; the text is shown to the user as it is.
class MigrationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// SHA-384 of the exact bytes of a migration's SQL text (48 bytes).
std::string migration_checksum(std::string_view sql);

// Only reads: refuses (MigrationError) a file whose bookkeeping holds a partial row, a version the
// list does not know (a newer build wrote it) or a modified one. A file without bookkeeping passes.
void check_known_migrations(sqlite3* db, const std::vector<Migration>& list);

// Checks the recorded migrations against `list` and applies the pending ones in list order,
// each in its own transaction. Safe to run on an up-to-date file: it then only reads.
// Throws MigrationError.
void run_migrations(sqlite3* db, const std::vector<Migration>& list);

}  // namespace mb
