#pragma once
// The `sql` plugin: the interface's commands on its SQLite database, "sqlite:mirabou.db" in the
// roaming data folder (load, execute, select, close), its snapshots, and the backup archives
// written from it and restored into it (export_backup, restore_backup, with backup_progress for
// the page's progress line).
#include <filesystem>
#include <vector>

#include "db/migrations.hpp"
#include "framework/commands/command_registry.hpp"
#include "framework/commands/scope.hpp"

namespace mb {

inline constexpr const char* kDatabaseAddress = "sqlite:mirabou.db";

// When the program's database is first opened: at the page's first load, or as soon as the rows
// are made (on the connection's thread, while the caller goes on), the page's first load then
// finding it open and up to date.
enum class SqlOpening { at_first_load, at_start };

// The command rows, granted to the window "main". `folder` holds the database file; `migrations`
// are checked and applied at every load. The connections live as long as the rows. `local` is the
// local data folder (backups, the restore staging, photos): without it there is no snapshot or
// restore; with it, a restore interrupted in an earlier run is undone here, before the database is
// first opened (at start too). `scopes` decide which archive paths a backup may write or a restore
// read; without them there are no backup archives.
std::vector<CommandRow> sql_commands(std::filesystem::path folder, std::vector<Migration> migrations,
                                     std::filesystem::path local = {},
                                     SqlOpening opening = SqlOpening::at_first_load,
                                     std::shared_ptr<const FileScopes> scopes = nullptr);

}  // namespace mb
