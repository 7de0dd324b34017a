#include "framework/replacing_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace mb {

namespace {

std::function<void(const std::filesystem::path&)>& replace_observer() {
  static std::function<void(const std::filesystem::path&)> observer;
  return observer;
}

[[noreturn]] void fail(int err, const std::string& what) { throw std::system_error(err, std::generic_category(), what); }

void sync_folder_of(const std::filesystem::path& file) {
  if (const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

ReplacingFile::ReplacingFile(std::filesystem::path target) : target_(std::move(target)) {
  const std::filesystem::path folder = target_.parent_path();
  // An unnamed file disappears with the process, however it ends.
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd_ >= 0) return;
  // File systems without unnamed files (some removable drives) get a hidden temporary name.
  temp_ = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
  fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    temp_.clear();
    fail(errno, "open");
  }
  record_ = std::make_unique<TemporaryNameRecord>(temp_);
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void ReplacingFile::write(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, "write");
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

void ReplacingFile::commit() {
  struct stat old {};
  if (::stat(target_.c_str(), &old) == 0 && ::fchmod(fd_, old.st_mode & 07777) != 0) fail(errno, "write");
  if (::fsync(fd_) != 0) fail(errno, "write");
  if (temp_.empty()) {
    // An unnamed file takes a hidden name first: only a rename replaces a file in one step.
    for (int attempt = 0; temp_.empty(); ++attempt) {
      std::string name = (target_.parent_path() / ("." + target_.filename().string() + ".XXXXXX")).string();
      // mkstemp's name generator, without keeping the file it makes.
      const int probe = ::mkstemp(name.data());
      if (probe < 0) fail(errno, "write");
      ::close(probe);
      ::unlink(name.c_str());
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      // Recorded before it exists: a kill right after the link still finds it named.
      auto record = std::make_unique<TemporaryNameRecord>(name);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temp_ = name;
        record_ = std::move(record);
      } else if (errno != EEXIST || attempt > 10) {
        fail(errno, "write");
      }
    }
  }
  if (const auto& observe = replace_observer()) observe(target_);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno, "write");
  committed_ = true;
  record_.reset();
  // The rename itself reaches the disk with its folder.
  sync_folder_of(target_);
}

void set_replace_observer(std::function<void(const std::filesystem::path&)> observer) {
  replace_observer() = std::move(observer);
}

}  // namespace mb
