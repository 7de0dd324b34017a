#pragma once
// The defences every connection to a database file gets before its first statement: the live
// connection, and the host's own connections to a snapshot or to a backup being restored (a file
// from outside, which could have been crafted).
#include <sqlite3.h>

namespace mb {

void harden_connection(sqlite3* db);

}  // namespace mb
