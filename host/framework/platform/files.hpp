#pragma once
// Files written so that nothing is lost or left half-done: descriptors that close with their
// owner, writes that go on until every byte is out, flushes to the disk for the steps whose order
// must survive a power cut, and files replaced in one step.
//
// A replaced file is written in full before it takes its name: the bytes go to a file beside the
// target that has no name yet (or a hidden temporary one where the file system cannot make
// unnamed files), and only the commit gives it the target's name. A failure, or the process killed
// part-way, leaves whatever the target held before, and no partial file under its name; a hidden
// name left by a kill is recorded, and removed at the next start (see temporary_names.hpp).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/platform/temporary_names.hpp"

namespace mb {

// An open file descriptor, closed when its owner goes; -1 holds none.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor over; this one then holds none.
  int release() noexcept;
  // Closes what is held (its failure ignored) and holds `fd` instead.
  void reset(int fd = -1) noexcept;
  // Closes now and answers close's errno, 0 when it went well: on some file systems a failed
  // write only shows here.
  int close() noexcept;

 private:
  int fd_ = -1;
};

// Writes all of `bytes` at the descriptor's position, going on after interruptions and partial
// writes. Throws std::system_error ("write").
void write_all(int fd, std::string_view bytes);

// How a file is opened to be written. A file these create is readable by the user alone.
enum class WriteMode {
  Replace,         // created or emptied; a symbolic link in its place is refused, not followed
  Append,          // written at its end, created when missing
  AppendExisting,  // written at its end; it must exist
  CreateNew,       // created; fails with EEXIST when the name is taken
};

// Opens `file` to be written. Throws std::system_error ("open") with the system's reason.
UniqueFd open_for_writing(const std::filesystem::path& file, WriteMode mode);

// Writes all of `bytes` at `offset`, the descriptor's position unchanged. Throws std::system_error
// ("write").
void write_all_at(int fd, std::string_view bytes, std::uint64_t offset);

// Reads what is there, at most `size` bytes, at the descriptor's position or at `offset`; 0 at the
// end of the file. Both go on after interruptions. Throw std::system_error ("read").
std::size_t read_some(int fd, char* buffer, std::size_t size);
std::size_t read_at(int fd, char* buffer, std::size_t size, std::uint64_t offset);

// The size of an open file. Throws std::system_error ("read").
std::uint64_t file_size(int fd);

// Flush `file`'s bytes, or the renames and removals inside `folder`, to the disk. Both throw
// CommandError ("cannot open <name>: …", "cannot flush <name>: …").
void sync_file(const std::filesystem::path& file);
void sync_folder(const std::filesystem::path& folder);
// Flushes everything written on the file system that holds `folder`: one flush for many files
// rather than one each. Throws std::system_error ("flush").
void sync_file_system(const std::filesystem::path& folder);

class ReplacingFile {
 public:
  // Opens the file beside `target`. Throws std::system_error (the folder cannot be written).
  explicit ReplacingFile(std::filesystem::path target);
  // Without a commit, the file is dropped.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  int fd() const { return fd_.get(); }
  // Writes all of `bytes` at the current position. Throws std::system_error.
  void write(const char* bytes, std::size_t size) { write_all(fd_.get(), {bytes, size}); }
  // Flushes the bytes to the disk, then gives the file the target's name, replacing what was
  // there. A new file is readable by the user alone; a replaced one keeps its mode. Throws
  // std::system_error, and the target is then as it was.
  void commit();

 private:
  std::filesystem::path target_;
  std::string temp_;  // the hidden name, once the file has one
  std::unique_ptr<TemporaryNameRecord> record_;  // of the hidden name, while it exists
  UniqueFd fd_;
  bool committed_ = false;
};

// Gives `target` the content `bytes` in one step (see ReplacingFile). Throws std::system_error,
// and the target is then as it was.
void replace_file(const std::filesystem::path& target, std::string_view bytes);

// Called with the target when a file's bytes are on the disk under the temporary name, just before
// the rename gives them the target's name. Test builds pause there so a test can kill the process
// mid-write. Set once at start-up, before any command runs; empty by default.
void set_replace_observer(std::function<void(const std::filesystem::path& target)> observer);

}  // namespace mb
