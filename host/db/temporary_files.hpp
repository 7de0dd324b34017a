#pragma once
// The files the program writes for the time of one task under the local data folder, and their
// removal at start. "tmp/" holds only such files (the database copy an export streams into its
// archive, snapshots asked for there, their partial copies); a snapshot written elsewhere ("backups/")
// is a hidden ".<name>.part" until it is complete. Whatever of them is still there when the program
// starts was left by a run that ended part-way.
#include <filesystem>

namespace mb {

// Removes the hidden files that writes killed part-way left beside their targets (their records
// are in "tmp/"), empties "tmp/" and removes the hidden partial snapshots of "backups/"; then
// records the hidden names of this run's writes in "tmp/". Links are removed, never followed. Run
// once at start, before any command can write; failures are only logged.
void remove_temporary_leftovers(const std::filesystem::path& local);

}  // namespace mb
