#pragma once
// The backup archive: one ZIP file holding the database and the photos, entries in this order:
//   "mirabou.db"      a consistent copy of the database (left out when there is no database yet)
//   "photos/"         a folder entry, when photo entries follow
//   "photos/<name>"   each regular file directly in the photos folder, by name (derived files kept
//                     in sub-folders, such as thumbnails, are made again after a restore)
//   "manifest.json"   {"app": "mira-bou", "version": 1, "exported_at": the time, UTC}
// the database and the manifest deflated at level 6; a picture (JPEG, PNG or HEIC, known by its
// name's extension or its first bytes) stored as it is, since deflating what is compressed already
// costs most of a backup's time for nothing. Every entry is plain ZIP (method 0 or 8), which the
// earlier versions' readers take. Archives are written straight to the chosen file and read from
// it entry by entry, in pieces: no archive, and no whole photo, is ever held in memory.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mb {

// How far a backup or restore has gone: a step ("database", "photos", "writing", "reading",
// "checking") and, for the photos, how many of how many.
using BackupProgressFn = std::function<void(std::string_view step, std::size_t done, std::size_t total)>;

// What a restore accepts, checked on the declared sizes before anything is unpacked (and again on
// the bytes, which never go past a declared size). A backup is held to the same limits before it
// writes anything, so that no archive it answers "ok" for is one the restore refuses.
struct BackupLimits {
  std::uint64_t database = 512ull << 20;
  std::uint64_t photo = 16ull << 20;
  std::size_t photo_count = 50'000;
};

// Writes the archive of `database` (a snapshot file; none: no database entry) and of the photos
// folder to `target`, which takes its name only once complete (see ReplacingFile). A database
// larger than `limits` allows, or more photos, is refused with kRestoreTooLarge before anything is
// written; a photo the restore would leave out (a name it does not take, a file over the photo
// limit) is left out here too. Throws CommandError; the target is then as it was.
void write_backup_archive(const std::optional<std::filesystem::path>& database, const std::filesystem::path& photos,
                          const std::filesystem::path& target, std::time_t now, const BackupProgressFn& progress,
                          const BackupLimits& limits = {});

// Whether a photos-folder file is a picture stored without deflating: by its name's extension, or
// by `head`, its first bytes (a dozen are enough).
bool is_compressed_picture(std::string_view name, std::string_view head);

// The file name inside the photos folder that an entry name stands for, or nothing when the entry
// is to be left out: exactly one plain component after "photos/" (no separator, drive colon, NUL
// or control character, not "." or "..", at most 255 bytes), that is none of the names the
// program keeps for itself there ("thumbs", "report" and every name starting with a dot).
std::optional<std::string> photo_entry_name(std::string_view entry);

// Checks the archive and unpacks its database and photo entries into `folder` (created afresh) as
// "mirabou.db" and "photos/<name>", flushed to the disk. `check_database`, when given, is called
// with the unpacked database before any photo is unpacked, and refuses it by throwing. Throws
// CommandError: one of the restore refusals (restore.hpp) for an archive it does not accept, with
// `folder` removed again.
void unpack_backup_archive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                           const BackupLimits& limits, const BackupProgressFn& progress,
                           const std::function<void(const std::filesystem::path&)>& check_database = nullptr);

// Where a backup keeps its copy of the database while it writes the archive: a new name in the
// local data folder's "tmp" folder.
std::filesystem::path backup_snapshot_path(const std::filesystem::path& local);

// A process-wide observer of a backup's progress, for test builds (a pause where a test kills the
// process). Empty by default.
void set_backup_progress_observer(BackupProgressFn observer);

}  // namespace mb
