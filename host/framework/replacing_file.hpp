#pragma once
// A file written in full before it takes its name: the bytes go to a file beside the target that
// has no name yet (or a hidden temporary one where the file system cannot make unnamed files), and
// only `commit` gives it the target's name. A failure, or the process killed part-way, leaves
// whatever the target held before, and no partial file under its name; a hidden name left by a
// kill is recorded, and removed at the next start (see temporary_names.hpp).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "framework/temporary_names.hpp"

namespace mb {

class ReplacingFile {
 public:
  // Opens the file beside `target`. Throws std::system_error (the folder cannot be written).
  explicit ReplacingFile(std::filesystem::path target);
  // Without a commit, the file is dropped.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  int fd() const { return fd_; }
  // Writes all of `bytes` at the current position. Throws std::system_error.
  void write(const char* bytes, std::size_t size);
  // Flushes the bytes to the disk, then gives the file the target's name, replacing what was
  // there. A new file is readable by the user alone; a replaced one keeps its mode. Throws
  // std::system_error, and the target is then as it was.
  void commit();

 private:
  std::filesystem::path target_;
  std::string temp_;  // the hidden name, once the file has one
  std::unique_ptr<TemporaryNameRecord> record_;  // of the hidden name, while it exists
  int fd_ = -1;
  bool committed_ = false;
};

// Called with the target when a file's bytes are on the disk under the temporary name, just before
// the rename gives them the target's name. Test builds pause there so a test can kill the process
// mid-write. Set once at start-up, before any command runs; empty by default.
void set_replace_observer(std::function<void(const std::filesystem::path& target)> observer);

}  // namespace mb
