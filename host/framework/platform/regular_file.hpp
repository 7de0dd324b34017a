#pragma once
// Reading a whole file that must be a plain file: a named pipe, a device or a folder given where
// a document is expected must neither hold the reading thread nor be read.
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "framework/platform/files.hpp"

namespace mb {

class FileReadError : public std::runtime_error {
 public:
  enum class Stage { Open, Read };
  // `code` is the errno of the failure; 0 when the file is not a regular one.
  FileReadError(Stage stage, int code, const std::string& reason)
      : std::runtime_error(reason), stage_(stage), code_(code) {}
  Stage stage() const { return stage_; }
  int code() const { return code_; }
  bool not_regular() const { return code_ == 0; }

 private:
  Stage stage_;
  int code_;
};

// Opens a file to read that must be a regular one. The open never blocks (O_NONBLOCK), so a pipe
// or a device put in its place neither holds the thread nor gets read. With `Links::Refuse` a
// symbolic link in its place fails as well. Throws FileReadError at Open: the system's reason, or
// "not a regular file".
enum class Links { Follow, Refuse };
UniqueFd open_regular_file(const std::filesystem::path& path, Links links = Links::Follow);

// The file's bytes. The open never blocks (O_NONBLOCK), and only a regular file is read, up to
// `limit` bytes: a larger one fails at Read with EFBIG. Throws FileReadError; its text is the
// system's reason ("No such file or directory") or "not a regular file".
std::string read_regular_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace mb
