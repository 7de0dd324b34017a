#pragma once
// Flushing to the disk, for the steps whose order must survive a power cut.
#include <filesystem>

namespace mb {

// Both throw CommandError when the flush fails.
void sync_file(const std::filesystem::path& file);
// Makes the renames and removals inside `folder` durable.
void sync_folder(const std::filesystem::path& folder);

}  // namespace mb
