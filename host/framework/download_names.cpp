/*
 * Stores downloaded bytes under a cleaned, unused name in a folder. save_download has the
 * suggested name cleaned and numbered if taken, creates the file exclusively, then writes and
 * syncs it. A failure after creation removes the partial file and throws.
 */
#include "download_names.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace mb {

std::string safe_download_name(std::string_view suggested) {
  // Only the part after the last separator counts, with either slash: "a/b\c.pdf" gives "c.pdf".
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (unsigned char c : suggested)
    if (c >= 0x20 && c != 0x7f) name += static_cast<char>(c);
  // Leading dots and spaces go, so ".." ends up empty and becomes "download", and ".profile"
  // becomes "profile".
  name.erase(0, name.find_first_not_of(". "));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? "download" : name;
}

std::filesystem::path unique_download_path(const std::filesystem::path& folder, std::string_view suggested) {
  const std::string name = safe_download_name(suggested);
  const auto dot = name.rfind('.');
  // Only the last dot splits: if "a.tar.gz" is taken, the next try is "a.tar (1).gz".
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  auto taken = [](const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;  // a dangling link counts as taken too
  };
  std::filesystem::path candidate = folder / name;
  for (int n = 1; taken(candidate); ++n) candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
  return candidate;
}

namespace {

std::runtime_error save_error(const std::filesystem::path& path, int error) {
  return std::runtime_error("download not saved: " + path.string() + ": " + std::strerror(error));
}

void write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes is reported as EIO, since retrying it could loop forever.
    if (n <= 0) throw save_error(path, n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::filesystem::path save_download(const std::filesystem::path& folder, std::string_view suggested,
                                    std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (;;) {
    const std::filesystem::path target = unique_download_path(folder, suggested);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Something else took the name between the lstat check and this open; the next round looks for
    // a free one again.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) throw save_error(target, errno);
    try {
      write_all(fd, bytes, target);
      if (::fsync(fd) != 0) throw save_error(target, errno);
    } catch (...) {
      ::close(fd);
      ::unlink(target.c_str());
      throw;
    }
    if (::close(fd) != 0) {
      // Kept before unlink, which may overwrite errno.
      const int error = errno;
      ::unlink(target.c_str());
      throw save_error(target, error);
    }
    return target;
  }
}

}  // namespace mb
