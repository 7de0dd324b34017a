#include "db/hardening.hpp"

namespace mb {

void harden_connection(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  // fts3_tokenizer hands out, and takes, raw pointers into the library.
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  // No writes to shadow tables or the schema by hand, and functions in the schema (views,
  // triggers, defaults of a synced or restored file) only when harmless.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

}  // namespace mb
