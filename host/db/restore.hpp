#pragma once
// Replacing the database and the photos with a backup unpacked into the host's private work
// folder. The unpacked files are checked and migrated before anything live is touched; the swap
// itself is a series of renames recorded by a marker file, so that a failure, or a process killed
// half way, always ends with the previous data back in place.
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/migrations.hpp"
#include "framework/commands/failure.hpp"

namespace mb {

// Where the files of a restore live. The database side stays in the roaming folder and the photos
// side in the local one, so every rename of the swap stays on one file system.
struct RestoreLayout {
  std::filesystem::path roaming;  // holds "mirabou.db"
  std::filesystem::path local;    // holds "photos"

  std::filesystem::path live_db() const { return roaming / "mirabou.db"; }
  std::filesystem::path live_photos() const { return local / "photos"; }
  // Where earlier versions had the interface unpack an archive; only ever removed now.
  std::filesystem::path staging() const { return local / "restore-staging"; }
  // The archive unpacked by the host: "mirabou.db" and "photos/<name>". Out of the page's reach.
  std::filesystem::path work() const { return local / ".restore-work"; }
  std::filesystem::path incoming_db() const { return roaming / ".mirabou-restore.db"; }
  std::filesystem::path previous_db() const { return roaming / ".mirabou-previous.db"; }
  std::filesystem::path previous_photos() const { return local / ".photos-previous"; }
  std::filesystem::path marker() const { return roaming / ".mirabou-restore.marker"; }
  // Beside the daily copies, which the interface rotates: the database a restore replaced is kept
  // there as "avant-restauration-<date and time>.db" until a later day's rotation removes it.
  std::filesystem::path backups() const { return local / "backups"; }
};

// "avant-restauration-YYYYMMDD-HHMM.db" in local time, as the daily copies are stamped.
std::string replaced_copy_name(std::time_t now);

// The files the page's file commands may read but never write, copy over or remove.
std::vector<std::filesystem::path> live_database_files(const RestoreLayout& layout);
// The files and folders the page may not touch at all.
std::vector<std::filesystem::path> restore_private_paths(const RestoreLayout& layout);

// Refusals of a backup. The interface turns them into its own texts.
inline constexpr const char* kRestoreNothingStaged = "restore:nothing-staged";
inline constexpr const char* kRestoreNotABackup = "restore:not-a-backup";
inline constexpr const char* kRestoreNoDatabase = "restore:no-database";
inline constexpr const char* kRestoreNewerVersion = "restore:newer-version";
inline constexpr const char* kRestoreDamaged = "restore:damaged";
inline constexpr const char* kRestoreTooLarge = "restore:too-large";
inline constexpr const char* kRestoreNoSpace = "restore:no-space";

// The kind a refusal is answered with; its code stays the detail.
inline FailureKind restore_refusal_kind(std::string_view code) {
  if (code == kRestoreNotABackup) return FailureKind::not_backup;
  if (code == kRestoreNoDatabase) return FailureKind::no_database;
  if (code == kRestoreNewerVersion) return FailureKind::newer_version;
  if (code == kRestoreDamaged) return FailureKind::damaged;
  if (code == kRestoreTooLarge) return FailureKind::too_large;
  if (code == kRestoreNoSpace) return FailureKind::disk_full;
  return FailureKind::invalid;
}

// The steps of the swap, in order. A test hook is told each one before it runs.
inline constexpr std::string_view kRestoreSteps[] = {"close",     "mark",      "db-aside", "photos-aside",
                                                     "db-in",     "photos-in", "reopen",   "commit"};

struct RestoreHooks {
  std::function<void()> close_live;   // closes the program's connection to the live file
  std::function<void()> reopen_live;  // opens it again (and brings it up to date)
  std::function<void(std::string_view step)> before_step;
};

// Validates the backup unpacked in `layout.work()` and swaps it in. The unpacked database is
// migrated, then its whole schema must be the one a fresh migration run makes: a table, column,
// index, trigger or view more, less or other refuses it as damaged. SQLite's statistics are
// dropped and out-of-range AUTOINCREMENT counters reset (see reset_derived_data). Before the swap the live
// database is copied beside the daily copies (see RestoreLayout::backups). Throws CommandError:
// one of the refusals above with nothing live touched, or the failure of a swap step after the
// previous data was put back (and reopened), its copy then removed. The work folder is gone
// afterwards in every case.
void restore_unpacked(const RestoreLayout& layout, const std::vector<Migration>& migrations,
                          const RestoreHooks& hooks);

// The two halves of restore_unpacked, for a caller that checks the database before it unpacks the
// photos. The first copies the unpacked database beside the live one, checks and migrates it (its
// refusals as above, with the copy and the work folder removed); the second keeps the unpacked
// photos that are plain files, copies the live database aside and swaps both in.
void check_unpacked_database(const RestoreLayout& layout, const std::vector<Migration>& migrations);
void swap_in_checked(const RestoreLayout& layout, const RestoreHooks& hooks);
// Removes what a restore unpacked and checked, when it stops between the two halves.
void discard_unpacked(const RestoreLayout& layout);

// Run at start-up before the database is first opened: a marker left by a killed restore puts the
// previous data back; leftovers of any earlier restore are removed.
void recover_interrupted_restore(const RestoreLayout& layout);

// A process-wide observer of the swap steps, for test builds (a pause where a test kills the
// process). Empty by default.
void set_restore_step_observer(std::function<void(std::string_view step)> observer);

}  // namespace mb
