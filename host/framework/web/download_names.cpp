/*
 * Turns a name suggested by the page into a free path in a folder and writes the bytes there. The
 * name is cleaned first, then numbered until no directory entry has it; save_download repeats that
 * search whenever another program takes the name before the file is created.
 */
#include "framework/web/download_names.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "framework/platform/files.hpp"

namespace mb {

std::string safe_download_name(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (unsigned char c : suggested)
    if (c >= 0x20 && c != 0x7f) name += static_cast<char>(c);
  // When only dots and spaces are left, the search gives npos and erase empties the name, which
  // leads to "download".
  name.erase(0, name.find_first_not_of(". "));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? "download" : name;
}

std::filesystem::path unique_download_path(const std::filesystem::path& folder, std::string_view suggested) {
  const std::string name = safe_download_name(suggested);
  const auto dot = name.rfind('.');
  // The number goes before the last extension: "a.tar.gz" becomes "a.tar (1).gz". A name without a
  // dot is all stem.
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

}  // namespace

std::filesystem::path save_download(const std::filesystem::path& folder, std::string_view suggested,
                                    std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (;;) {
    const std::filesystem::path target = unique_download_path(folder, suggested);
    // O_EXCL makes the check and the creation one step, so a file that appeared after the search
    // gives EEXIST instead of being overwritten.
    UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid() && errno == EEXIST) continue;
    if (!fd.valid()) throw save_error(target, errno);
    int error = 0;
    try {
      write_all(fd.get(), bytes);
      if (::fsync(fd.get()) != 0) error = errno;
    } catch (const std::system_error& e) {
      error = e.code().value();
    }
    // Closing can also report a failed write; its error counts only when no earlier one was
    // recorded.
    if (const int closed = fd.close(); error == 0) error = closed;
    if (error != 0) {
      ::unlink(target.c_str());
      throw save_error(target, error);
    }
    return target;
  }
}

}  // namespace mb
