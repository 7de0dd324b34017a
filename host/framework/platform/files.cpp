/*
 * Wraps POSIX opens, reads, writes and flushes so that failures surface as exceptions, and builds
 * on them the replacement of a whole file. A ReplacingFile opens a file in the target's folder,
 * takes its bytes through write_all, and on commit copies the old mode, flushes, takes a hidden
 * name if it has none, renames itself over the target and flushes the folder. The flush must come
 * before the rename, or a power cut could leave the target's name on incomplete bytes. Flushes by
 * path throw CommandError; the other throwing helpers use std::system_error.
 */
#include "framework/platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "framework/commands/call.hpp"

namespace mb {

namespace {

// A function-local static is built on first use, so it is ready however early the setter runs.
std::function<void(const std::filesystem::path&)>& replace_observer() {
  static std::function<void(const std::filesystem::path&)> observer;
  return observer;
}

[[noreturn]] void fail(int err, const std::string& what) { throw std::system_error(err, std::generic_category(), what); }

void sync_path(const std::filesystem::path& path, int flags) {
  const UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
  if (!fd.valid()) {
    // Copied at once, because building the message may change errno.
    const int err = errno;
    throw CommandError(kind_of_errno(err), "cannot open " + path.filename().string() + ": " + std::strerror(err));
  }
  if (::fsync(fd.get()) != 0) {
    const int err = errno;
    throw CommandError(kind_of_errno(err), "cannot flush " + path.filename().string() + ": " + std::strerror(err));
  }
}

// For /data/a.json this gives /data/.a.json.XXXXXX; mkstemp needs the six X's at the end. The name
// stays in the target's folder because a rename can't cross file systems.
std::string hidden_name_for(const std::filesystem::path& target) {
  return (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
}

}  // namespace

// --- descriptors and writes ----------------------------------------------------------------------

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // The other owner is emptied before this one closes its old descriptor, so no descriptor ever
  // has two owners.
  if (this != &other) reset(other.release());
  return *this;
}

int UniqueFd::release() noexcept { return std::exchange(fd_, -1); }

void UniqueFd::reset(int fd) noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::close() noexcept {
  if (fd_ < 0) return 0;
  const int rc = ::close(std::exchange(fd_, -1));
  // The number is forgotten even when close fails: Linux has already freed it, and a second close
  // could hit a file opened since.
  return rc == 0 ? 0 : errno;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // Nothing written for a non-empty buffer would repeat for ever.
    if (n <= 0) fail(n < 0 ? errno : EIO, "write");
    // After a partial write only the rest is left: if 4 of 10 bytes went out, the next round
    // writes 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

UniqueFd open_for_writing(const std::filesystem::path& file, WriteMode mode) {
  int flags = O_WRONLY | O_CLOEXEC;
  switch (mode) {
    case WriteMode::Replace: flags |= O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    case WriteMode::Append: flags |= O_CREAT | O_APPEND; break;
    case WriteMode::AppendExisting: flags |= O_APPEND; break;
    case WriteMode::CreateNew: flags |= O_CREAT | O_EXCL; break;
  }
  // The mode 0600 counts only when the open creates the file; an existing one keeps its own.
  UniqueFd fd(::open(file.c_str(), flags, 0600));
  if (!fd.valid()) fail(errno, "open");
  return fd;
}

void write_all_at(int fd, std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : EIO, "write");
    bytes.remove_prefix(static_cast<std::size_t>(n));
    // The offset moves with the bytes: 4 of 10 written at 100 leaves 6 to write at 104.
    offset += static_cast<std::uint64_t>(n);
  }
}

std::size_t read_some(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    // A short count is returned as it is, so a caller that needs the buffer full must call again.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) fail(errno, "read");
  }
}

std::size_t read_at(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) fail(errno, "read");
  }
}

std::uint64_t file_size(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(errno, "read");
  return static_cast<std::uint64_t>(st.st_size);
}

void sync_file(const std::filesystem::path& file) { sync_path(file, O_RDONLY); }

void sync_folder(const std::filesystem::path& folder) { sync_path(folder, O_RDONLY | O_DIRECTORY); }

void sync_file_system(const std::filesystem::path& folder) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Any descriptor on the file system will do for syncfs, so the folder's own serves.
  if (!fd.valid() || ::syncfs(fd.get()) != 0) fail(errno, "flush");
}

// --- replacing a file ----------------------------------------------------------------------------

ReplacingFile::ReplacingFile(std::filesystem::path target) : target_(std::move(target)) {
  const std::filesystem::path folder = target_.parent_path();
  // An unnamed file disappears with the process, however it ends.
  fd_.reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (fd_.valid()) return;
  // File systems without unnamed files (some removable drives) get a hidden temporary name.
  temp_ = hidden_name_for(target_);
  // The X's are replaced inside temp_ itself, which from here on holds the real name for the
  // destructor to unlink.
  fd_.reset(::mkostemp(temp_.data(), O_CLOEXEC));
  if (!fd_.valid()) {
    temp_.clear();
    fail(errno, "open");
  }
  record_ = std::make_unique<TemporaryNameRecord>(temp_);
}

ReplacingFile::~ReplacingFile() {
  fd_.reset();
  // An unnamed file vanishes when its descriptor closes, but a named one must be unlinked. After a
  // commit the hidden name is no longer ours.
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void ReplacingFile::commit() {
  struct stat old {};
  // The mask drops the file type and keeps the permissions: 0100644 becomes 0644. With no old
  // target, the file keeps the 0600 it was made with.
  if (::stat(target_.c_str(), &old) == 0 && ::fchmod(fd_.get(), old.st_mode & 07777) != 0) fail(errno, "write");
  if (::fsync(fd_.get()) != 0) fail(errno, "write");
  if (temp_.empty()) {
    // An unnamed file takes a hidden name first: only a rename replaces a file in one step.
    for (int attempt = 0; temp_.empty(); ++attempt) {
      // Built anew on each attempt, since mkstemp overwrites the X's.
      std::string name = hidden_name_for(target_);
      // mkstemp's name generator, without keeping the file it makes.
      if (UniqueFd probe(::mkstemp(name.data())); !probe.valid()) fail(errno, "write");
      ::unlink(name.c_str());
      // The open file has no path of its own, so it is linked through its /proc entry, which
      // AT_SYMLINK_FOLLOW resolves to the file itself.
      const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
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
  // Set before anything else can fail, so that the destructor doesn't unlink a name that has
  // moved.
  committed_ = true;
  record_.reset();
  // The rename itself reaches the disk with its folder. The file already has its name: a folder
  // that cannot be flushed leaves nothing the caller could undo.
  try {
    sync_folder(target_.parent_path());
  } catch (const CommandError&) {
  }
}

// If the write or the commit throws, the destructor of the local file drops the partial bytes.
void replace_file(const std::filesystem::path& target, std::string_view bytes) {
  ReplacingFile out(target);
  out.write(bytes.data(), bytes.size());
  out.commit();
}

// An empty function switches the observer off, as commit tests it before calling.
void set_replace_observer(std::function<void(const std::filesystem::path&)> observer) {
  replace_observer() = std::move(observer);
}

}  // namespace mb
