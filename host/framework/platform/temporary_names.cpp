/*
 * Keeps one small record file for each hidden temporary name while its object lives, so that a
 * later start can remove what a killed program left behind. The constructor copies the shared
 * folder, writes the full path into a new file there and remembers that file; the destructor
 * unlinks it. The clean-up takes its folder as an argument and does not touch the shared one.
 */
#include "framework/platform/temporary_names.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <mutex>
#include <system_error>
#include <vector>

#include "framework/platform/files.hpp"
#include "framework/platform/random_token.hpp"

namespace mb {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRecordPrefix = "hidden-";
constexpr std::size_t kMaxRecordBytes = 8192;

// Held for each use of record_folder(), whose reference is to one shared path; callers copy or
// assign under the lock and do their file work after it.
std::mutex folder_mutex;
fs::path& record_folder() {
  static fs::path folder;
  return folder;
}

// A name as ReplacingFile makes them: ".<target name>.XXXXXX".
bool hidden_temporary_name(const std::string& name) {
  // Nine is the shortest such name: two dots, one character of target name and six random ones. In
  // ".a.Xy12Zq" the second dot is at index 9 - 7 = 2.
  return name.size() >= 9 && name.front() == '.' && name[name.size() - 7] == '.';
}

}  // namespace

void record_temporary_names_in(const fs::path& folder) {
  std::lock_guard lock(folder_mutex);
  record_folder() = folder;
}

TemporaryNameRecord::TemporaryNameRecord(const fs::path& hidden) {
  fs::path folder;
  {
    std::lock_guard lock(folder_mutex);
    folder = record_folder();
  }
  if (folder.empty()) return;
  try {
    const fs::path record = folder / (std::string(kRecordPrefix) + random_token());
    UniqueFd fd(::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    // No folder (it is made at start): nothing to record into.
    if (!fd.valid() && errno == ENOENT) return;
    if (!fd.valid()) throw std::system_error(errno, std::generic_category(), "open");
    try {
      // A record cut short could name the wrong path, so a failed write takes the record away
      // before the error goes on to the outer handler.
      write_all(fd.get(), hidden.string());
    } catch (...) {
      ::unlink(record.c_str());
      throw;
    }
    // Set only after a complete write; on every other way out it stays empty and the destructor
    // has nothing to unlink.
    record_ = record;
  } catch (const std::exception& e) {
    // The write itself goes on: only its clean-up after a kill is lost.
    std::cerr << "[files] cannot record the temporary name " << hidden.filename().string() << ": " << e.what() << "\n";
  }
}

TemporaryNameRecord::~TemporaryNameRecord() {
  if (!record_.empty()) ::unlink(record_.c_str());
}

void remove_recorded_temporaries(const fs::path& folder) {
  // The names are gathered first because the loop below deletes from the same folder, and a
  // directory iterator need not cope with that.
  std::vector<fs::path> records;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with(kRecordPrefix)) records.push_back(it->path());
  for (const auto& record : records) {
    std::ifstream in(record, std::ios::binary);
    // At most kMaxRecordBytes are read, and gcount cuts the text to what came. An unreadable
    // record gives an empty path, which is not absolute, so only the record itself is removed.
    std::string text(kMaxRecordBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    const fs::path hidden = text;
    // Only what the record can name: a hidden file of ours, never a link or a folder.
    if (hidden.is_absolute() && hidden_temporary_name(hidden.filename().string()) &&
        fs::is_regular_file(fs::symlink_status(hidden, ec))) {
      fs::remove(hidden, ec);
      if (ec)
        std::cerr << "[files] could not remove the leftover " << hidden.filename().string() << ": " << ec.message()
                  << "\n";
    }
    fs::remove(record, ec);
  }
}

}  // namespace mb
