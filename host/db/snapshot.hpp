#pragma once
// A consistent copy of the database file, taken while the program may be writing to it.
#include <filesystem>
#include <string>
#include <string_view>

namespace mb {

// Copies the committed content of `database` into `target` through SQLite's backup API, on a
// read connection of its own: a transaction the page holds open is never half copied, and
// concurrent commits are either wholly in the copy or wholly out of it. The copy is written under
// a temporary name in the target's folder and renamed, so `target` is never a partial file.
// Throws CommandError.
void snapshot_database(const std::filesystem::path& database, const std::filesystem::path& target);

// The file `target` names for a snapshot: "backups/<name>.db" or "tmp/<name>.db" under the local
// data folder, with a plain file name. Anything else throws CommandError.
std::filesystem::path snapshot_target(const std::filesystem::path& local, std::string_view target);

}  // namespace mb
