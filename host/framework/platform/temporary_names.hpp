#pragma once
// Hidden temporary names given to files beside their targets (see ReplacingFile). The target may
// lie in any folder the user chose, a removable drive among them, so a program killed while such a
// name exists could not find it again: each one is recorded, for as long as it exists, in the
// program's own temporary folder, and the next start removes what the records name.
#include <filesystem>
#include <string>

namespace mb {

// Where records go from now on; until it is called nothing is recorded. Set once at start, after
// `remove_recorded_temporaries` has run on the same folder.
void record_temporary_names_in(const std::filesystem::path& folder);

// A record of `hidden`, removed with this object (once the file has its final name, or is gone).
class TemporaryNameRecord {
 public:
  explicit TemporaryNameRecord(const std::filesystem::path& hidden);
  ~TemporaryNameRecord();
  TemporaryNameRecord(const TemporaryNameRecord&) = delete;
  TemporaryNameRecord& operator=(const TemporaryNameRecord&) = delete;

 private:
  std::filesystem::path record_;
};

// Removes each file a record in `folder` names, when it still is a hidden regular file, and the
// records themselves.
void remove_recorded_temporaries(const std::filesystem::path& folder);

}  // namespace mb
