#include "db/backup_archive.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>
#include <vector>

#include "db/restore.hpp"
#include "db/zip_archive.hpp"
#include "framework/commands/call.hpp"
#include "framework/platform/random_token.hpp"
#include "framework/platform/files.hpp"
#include "framework/platform/regular_file.hpp"

namespace mb {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabaseEntry = "mirabou.db";
constexpr std::string_view kPhotosPrefix = "photos/";
constexpr std::string_view kSnapshotPrefix = "export-";

std::mutex observer_mutex;
BackupProgressFn& observer() {
  static BackupProgressFn fn;
  return fn;
}

// Tells the caller and the test observer.
BackupProgressFn reporting(const BackupProgressFn& progress) {
  return [progress](std::string_view step, std::size_t done, std::size_t total) {
    if (progress) progress(step, done, total);
    BackupProgressFn watch;
    {
      std::lock_guard lock(observer_mutex);
      watch = observer();
    }
    if (watch) watch(step, done, total);
  };
}

// Opens a file to read that must be a regular one: a pipe or device put in its place neither
// holds the thread nor gets read.
UniqueFd open_regular(const fs::path& file) {
  try {
    return open_regular_file(file);
  } catch (const FileReadError& e) {
    throw CommandError(e.not_regular() ? FailureKind::invalid : kind_of_errno(e.code()), "cannot read " + file.filename().string() + ": " + e.what());
  }
}

std::function<std::size_t(char*, std::size_t)> reader_of(const UniqueFd& fd, const fs::path& file) {
  return [&fd, file](char* buffer, std::size_t size) -> std::size_t {
    try {
      return read_some(fd.get(), buffer, size);
    } catch (const std::system_error& e) {
      throw CommandError(kind_of_errno(e.code().value()), "cannot read " + file.filename().string() + ": " + e.code().message());
    }
  };
}

// Reads at most `limit` bytes: a photo that grows while it is read still fits what the restore
// takes (its entry then ends at the limit).
std::function<std::size_t(char*, std::size_t)> bounded_reader_of(const UniqueFd& fd, const fs::path& file,
                                                                  std::uint64_t limit) {
  auto left = std::make_shared<std::uint64_t>(limit);
  auto read = reader_of(fd, file);
  return [read, left](char* buffer, std::size_t size) -> std::size_t {
    const std::size_t n = read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, *left)));
    *left -= n;
    return n;
  };
}

std::uint64_t database_size(const UniqueFd& fd) {
  try {
    return file_size(fd.get());
  } catch (const std::system_error& e) {
    throw CommandError(kind_of_errno(e.code().value()), "cannot read the database copy: " + e.code().message());
  }
}

// The restore's own refusal, so that the page shows the same text either way.
[[noreturn]] void refuse_backup(const std::string& detail) {
  std::cerr << "[backup] refused, the restore would not take it: " << detail << "\n";
  throw CommandError(FailureKind::too_large, kRestoreTooLarge);
}

// The files directly in the photos folder that a restore takes back, by name. Links are left out:
// they could lead anywhere.
std::vector<std::string> photo_files(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!fs::is_regular_file(it->symlink_status(ec))) continue;
    const std::string name = it->path().filename().string();
    if (photo_entry_name(std::string(kPhotosPrefix) + name)) names.push_back(name);
  }
  if (ec) throw CommandError(kind_of_errno(ec.value()), "cannot read the photos folder: " + ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

// The first bytes of a file, read without moving its position; fewer when it is shorter.
std::string head_of(const UniqueFd& fd) {
  char bytes[16];
  const ssize_t n = ::pread(fd.get(), bytes, sizeof bytes, 0);
  return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
}

std::string iso_utc_millis(std::chrono::system_clock::time_point when) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm t{};
  gmtime_r(&secs, &t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

std::string manifest(std::time_t now) {
  nlohmann::ordered_json m;
  m["app"] = "mira-bou";
  m["version"] = 1;
  m["exported_at"] = iso_utc_millis(std::chrono::system_clock::from_time_t(now));
  return m.dump(2);
}

// --- unpacking -------------------------------------------------------------------------------------

[[noreturn]] void refuse(const char* code, const std::string& detail) {
  std::cerr << "[restore] archive refused (" << code << "): " << detail << "\n";
  throw CommandError(restore_refusal_kind(code), code);
}

struct Plan {
  const zip::Entry* database = nullptr;
  std::vector<std::pair<const zip::Entry*, std::string>> photos;
  std::uint64_t total = 0;
};

Plan plan_restore(const std::vector<zip::Entry>& entries, const BackupLimits& limits) {
  Plan plan;
  std::size_t skipped = 0;
  for (const auto& e : entries) {
    if (e.is_folder()) continue;
    if (e.name == kDatabaseEntry && !plan.database) plan.database = &e;
    if (!e.name.starts_with(kPhotosPrefix)) continue;
    if (auto name = photo_entry_name(e.name))
      plan.photos.emplace_back(&e, std::move(*name));
    else
      ++skipped;
  }
  if (!plan.database) refuse(kRestoreNoDatabase, "no database entry");
  if (skipped) std::cerr << "[restore] " << skipped << " photo entries with names that are not plain files left out\n";
  if (plan.database->size > limits.database) refuse(kRestoreTooLarge, "database");
  if (plan.photos.size() > limits.photo_count) refuse(kRestoreTooLarge, "photo count");
  plan.total = plan.database->size;
  for (const auto& [entry, name] : plan.photos) {
    if (entry->size > limits.photo) refuse(kRestoreTooLarge, entry->name);
    plan.total += entry->size;
  }
  return plan;
}

// The unpacked files sit beside the live ones until the swap: both must fit.
void check_free_space(const fs::path& folder, std::uint64_t needed) {
  std::error_code ec;
  const fs::space_info space = fs::space(folder, ec);
  if (ec) return;  // unknown: the writes will tell
  const std::uint64_t free = space.available;
  // A margin for the file system's own blocks and the database's migration.
  if (needed + needed / 16 + (16ull << 20) > free)
    refuse(kRestoreNoSpace, std::to_string(needed) + " bytes needed, " + std::to_string(free) + " free");
}

void extract_to(const zip::Reader& reader, const zip::Entry& entry, const fs::path& file) {
  UniqueFd out;
  try {
    out = open_for_writing(file, WriteMode::Replace);
  } catch (const std::system_error& e) {
    throw CommandError(kind_of_errno(e.code().value()), "cannot write " + file.filename().string() + ": " + e.code().message());
  }
  reader.extract(entry, [&](const char* bytes, std::size_t size) {
    try {
      write_all(out.get(), {bytes, size});
    } catch (const std::system_error& e) {
      throw CommandError(kind_of_errno(e.code().value()), "cannot write " + file.filename().string() + ": " + e.code().message());
    }
  });
}

void unpack(const fs::path& archive, const fs::path& folder, const BackupLimits& limits,
            const BackupProgressFn& progress, const std::function<void(const fs::path&)>& check_database) {
  progress("reading", 0, 0);
  UniqueFd in = open_regular(archive);
  std::optional<zip::Reader> reader;
  try {
    reader.emplace(in.get());
  } catch (const zip::FormatError& e) {
    refuse(kRestoreNotABackup, e.what());
  } catch (const zip::TooLargeError& e) {
    refuse(kRestoreTooLarge, e.what());
  } catch (const zip::DamagedError& e) {
    refuse(kRestoreDamaged, e.what());
  }
  const Plan plan = plan_restore(reader->entries(), limits);
  fs::create_directories(folder / "photos");
  check_free_space(folder, plan.total);
  try {
    extract_to(*reader, *plan.database, folder / kDatabaseEntry);
    // A database the restore would refuse costs no photo unpacked.
    if (check_database) {
      progress("checking", 0, 0);
      check_database(folder / kDatabaseEntry);
    }
    for (std::size_t i = 0; i < plan.photos.size(); ++i) {
      progress("photos", i, plan.photos.size());
      extract_to(*reader, *plan.photos[i].first, folder / "photos" / plan.photos[i].second);
    }
    progress("photos", plan.photos.size(), plan.photos.size());
  } catch (const zip::FormatError& e) {
    refuse(kRestoreNotABackup, e.what());
  } catch (const zip::DamagedError& e) {
    refuse(kRestoreDamaged, e.what());
  }
  // One flush of the whole file system rather than one per photo: the swap that follows must only
  // ever put complete files in place.
  try {
    sync_file_system(folder);
  } catch (const std::system_error& e) {
    throw CommandError(kind_of_errno(e.code().value()), "cannot flush the unpacked backup: " + e.code().message());
  }
}

}  // namespace

bool is_compressed_picture(std::string_view name, std::string_view head) {
  std::string extension;
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos)
    for (const char c : name.substr(dot + 1)) extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::vector<std::string_view> kExtensions = {"jpg", "jpeg", "png", "heic", "heif"};
  if (std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end()) return true;
  if (head.starts_with("\xFF\xD8\xFF") || head.starts_with("\x89PNG\r\n\x1A\n")) return true;
  // HEIC and HEIF: an ISO media file whose "ftyp" box names one of their brands.
  static const std::vector<std::string_view> kBrands = {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"};
  return head.size() >= 12 && head.substr(4, 4) == "ftyp" &&
         std::find(kBrands.begin(), kBrands.end(), head.substr(8, 4)) != kBrands.end();
}

std::optional<std::string> photo_entry_name(std::string_view entry) {
  if (!entry.starts_with(kPhotosPrefix)) return std::nullopt;
  const std::string_view name = entry.substr(kPhotosPrefix.size());
  // "thumbs" and "report" are the program's own folders there, and dot names its temporary files:
  // a file restored under one of them would stand in their way.
  if (name.empty() || name.front() == '.' || name == "thumbs" || name == "report" || name.size() > 255)
    return std::nullopt;
  for (const unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return std::nullopt;
  return std::string(name);
}

void write_backup_archive(const std::optional<fs::path>& database, const fs::path& photos, const fs::path& target,
                          std::time_t now, const BackupProgressFn& progress_fn, const BackupLimits& limits) {
  const BackupProgressFn progress = reporting(progress_fn);
  try {
    // Refused here, before anything is written, rather than on the day she restores it.
    std::optional<UniqueFd> database_fd;
    if (database) {
      database_fd.emplace(open_regular(*database));
      const std::uint64_t size = database_size(*database_fd);
      if (size > limits.database) refuse_backup("database of " + std::to_string(size) + " bytes");
    }
    const auto names = photo_files(photos);
    if (names.size() > limits.photo_count) refuse_backup(std::to_string(names.size()) + " photos");
    ReplacingFile out(target);
    zip::Writer zip(out.fd(), now);
    if (database) zip.add_file(kDatabaseEntry, reader_of(*database_fd, *database));
    if (!names.empty()) zip.add_folder(std::string(kPhotosPrefix));
    for (std::size_t i = 0; i < names.size(); ++i) {
      progress("photos", i, names.size());
      // A photo removed meanwhile, or a link put in its place, is left out, not followed.
      const fs::path file = photos / names[i];
      UniqueFd fd;
      std::uint64_t size = 0;
      try {
        fd = open_regular_file(file, Links::Refuse);
        size = file_size(fd.get());
      } catch (const std::runtime_error&) {  // FileReadError, or std::system_error from the size
        std::cerr << "[backup] photo left out, gone or no longer a file: " << names[i] << "\n";
        continue;
      }
      // The program's photos are a few hundred kilobytes: a file over the limit is none of them,
      // and would make the whole archive one the restore refuses.
      if (size > limits.photo) {
        std::cerr << "[backup] file left out, larger than a photo can be: " << names[i] << "\n";
        continue;
      }
      const auto method = is_compressed_picture(names[i], head_of(fd)) ? zip::Method::Stored : zip::Method::Deflated;
      zip.add_file(std::string(kPhotosPrefix) + names[i], bounded_reader_of(fd, file, limits.photo), method);
    }
    progress("photos", names.size(), names.size());
    zip.add_bytes("manifest.json", manifest(now));
    progress("writing", 0, 0);
    zip.finish();
    out.commit();
  } catch (const zip::TooLargeError& e) {
    throw CommandError(FailureKind::too_large, std::string("backup too large: ") + e.what());
  } catch (const std::system_error& e) {
    throw CommandError(kind_of_errno(e.code().value()), "cannot write " + target.filename().string() + ": " + e.code().message());
  }
}

void unpack_backup_archive(const fs::path& archive, const fs::path& folder, const BackupLimits& limits,
                           const BackupProgressFn& progress, const std::function<void(const fs::path&)>& check_database) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  try {
    unpack(archive, folder, limits, reporting(progress), check_database);
  } catch (...) {
    fs::remove_all(folder, ec);
    throw;
  }
}

fs::path backup_snapshot_path(const fs::path& local) {
  return local / "tmp" / (std::string(kSnapshotPrefix) + random_token() + ".db");
}

void set_backup_progress_observer(BackupProgressFn observer_fn) {
  std::lock_guard lock(observer_mutex);
  observer() = std::move(observer_fn);
}

}  // namespace mb
