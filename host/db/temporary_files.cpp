/*
 * Clears what an interrupted run left under the local data folder: the records in "tmp/" are used
 * first, since emptying that folder deletes them, and only then is it made ready for this run's
 * records.
 */
#include "db/temporary_files.hpp"

#include <iostream>
#include <string>
#include <vector>

#include "framework/platform/temporary_names.hpp"

namespace mb {

namespace fs = std::filesystem;

namespace {

// The paths are gathered before anything is deleted, so removal never disturbs a running
// iteration. A missing folder gives an empty list.
std::vector<fs::path> entries(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
  return out;
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
  if (ec)
    std::cerr << "[start] could not remove the leftover " << p.filename().string() << ": " << ec.message() << "\n";
}

// symlink_status keeps a link with such a name from counting as a regular file.
bool partial_snapshot(const fs::path& p) {
  const std::string name = p.filename().string();
  std::error_code ec;
  return name.starts_with('.') && name.ends_with(".db.part") && fs::is_regular_file(fs::symlink_status(p, ec));
}

}  // namespace

void remove_temporary_leftovers(const fs::path& local) {
  const fs::path tmp = local / "tmp";
  remove_recorded_temporaries(tmp);
  for (const auto& p : entries(tmp)) remove_quietly(p);
  for (const auto& p : entries(local / "backups"))
    if (partial_snapshot(p)) remove_quietly(p);
  std::error_code ec;
  fs::create_directories(tmp, ec);
  fs::permissions(tmp, fs::perms::owner_all, ec);
  record_temporary_names_in(tmp);
}

}  // namespace mb
