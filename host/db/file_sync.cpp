/*
 * Opens a path by name, fsyncs the descriptor and closes it; a failed open or flush becomes a
 * CommandError naming only the last path component.
 */
#include "db/file_sync.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/call.hpp"

namespace mb {

namespace {
void sync_path(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw CommandError("cannot open " + path.filename().string() + ": " + std::strerror(errno));
  const int rc = ::fsync(fd);
  // Saved before close, which can overwrite errno and change the reported cause.
  const int err = errno;
  ::close(fd);
  if (rc != 0) throw CommandError("cannot flush " + path.filename().string() + ": " + std::strerror(err));
}
}  // namespace

void sync_file(const std::filesystem::path& file) { sync_path(file, O_RDONLY); }

void sync_folder(const std::filesystem::path& folder) { sync_path(folder, O_RDONLY | O_DIRECTORY); }

}  // namespace mb
