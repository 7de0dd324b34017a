/*
 * Opens a path without waiting, checks that it is a regular file, and can read it whole up to a
 * limit. Failures are thrown as FileReadError with the stage and the errno. read_regular_file
 * opens through open_regular_file, so the kind of file is settled before the first read.
 */
#include "framework/platform/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "framework/platform/files.hpp"

namespace mb {

namespace {

FileReadError failure(FileReadError::Stage stage, int err) { return FileReadError(stage, err, std::strerror(err)); }

}  // namespace

UniqueFd open_regular_file(const std::filesystem::path& path, Links links) {
  using Stage = FileReadError::Stage;
  const int no_links = links == Links::Refuse ? O_NOFOLLOW : 0;
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | no_links));
  if (!file.valid()) throw failure(Stage::Open, errno);
  struct stat st {};
  // Asks the descriptor, not the path, so the answer holds for the file that will be read even if
  // the path is replaced meanwhile.
  if (::fstat(file.get(), &st) != 0) throw failure(Stage::Open, errno);
  if (!S_ISREG(st.st_mode)) throw FileReadError(Stage::Open, 0, "not a regular file");
  return file;
}

std::string read_regular_file(const std::filesystem::path& path, std::size_t limit) {
  using Stage = FileReadError::Stage;
  const UniqueFd file = open_regular_file(path);
  const int fd = file.get();
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw failure(Stage::Open, errno);
  // Refuses before any memory is reserved; a size equal to `limit` still passes.
  if (static_cast<std::uint64_t>(st.st_size) > limit) throw failure(Stage::Read, EFBIG);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw failure(Stage::Read, errno);
    }
    // The file may grow while it is read.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) throw failure(Stage::Read, EFBIG);
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace mb
