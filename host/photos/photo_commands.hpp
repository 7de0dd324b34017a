#pragma once
// Thumbnails of the stored pictures, and the photos a daily report embeds.
//
// A record's picture is "photos/<uuid>.jpg" under the local data folder, or a data URL (a picture
// that came from another device). Its thumbnail is the file "photos/thumbs/<key>.jpg", where the
// key is the stored file's uuid or the SHA-256 of the data URL's text. The name is always derived
// here from a picture that passed the stored-path check; no record or peer ever names a
// thumbnail, so the path checks stay as strict as for the photos themselves. Thumbnails are never
// needed to read a picture: a missing one (a restored archive holds none) is made again.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/app_dirs.hpp"
#include "framework/commands/command_registry.hpp"

namespace mb::photos {

inline constexpr int kThumbnailSide = 240;
inline constexpr int kThumbnailQuality = 80;
// A report photo stays sharp at its printed size (half an A4 width) with faces clear.
inline constexpr int kReportSide = 1000;
inline constexpr int kReportQuality = 85;

// The thumbnail key of a picture, or nothing for anything that is not a stored path or a picture
// data URL.
std::optional<std::string> thumbnail_key(std::string_view picture);

// "photos/thumbs/<key>.jpg" for a picture that has a key.
std::string thumbnail_path(std::string_view key);

// Makes the thumbnail of `picture` under the local data folder unless it exists; answers its
// stored path. Throws CommandError when the picture is not one, cannot be read or decoded.
std::string make_thumbnail(const std::filesystem::path& local, std::string_view picture);

struct PassResult {
  int made = 0;
  int failed = 0;
};

// The thumbnails of every stored photo file that has none yet (the first start after an upgrade,
// a restored archive). A picture that cannot be made is counted and logged, not fatal.
PassResult make_missing_thumbnails(const std::filesystem::path& local);

// The picture of a "data:" URL as a report embeds it: fitted into 1000 × 1000 and re-encoded as
// JPEG; a JPEG already that small and light is answered unchanged. Throws CommandError when it is
// not a readable JPEG or PNG picture.
std::string report_picture(std::string_view data_url);

// A photo of the moment comes as a data URL of several megabytes from a phone. Its report copy,
// "photos/report/<SHA-256 of the text>.jpg", is the picture as `report_picture` answers it, made
// once when the photo arrives: a report then reads a file of a few hundred kilobytes instead of
// sending the whole picture across the bridge each time. Answers the copy's stored path; an
// existing copy is kept. Throws CommandError as `report_picture` does, or when it cannot write.
std::string make_report_copy(const std::filesystem::path& local, std::string_view data_url);

// "photos/report/<key>.jpg".
std::string report_copy_path(std::string_view key);

// The keys among `keys` (the SHA-256 of photos' data URLs, as the database's sha256() answers
// them) whose report copy does not exist yet, in the order given: what a start has left to make,
// known without any photo crossing the bridge. Throws CommandError for a text that is no key.
std::vector<std::string> missing_report_copies(const std::filesystem::path& local, const std::vector<std::string>& keys);

// Removes the report copies written more than `max_age` ago (their photos are past the
// retention by then; a report whose copy is gone fits the picture itself). Answers the count.
int remove_old_report_copies(const std::filesystem::path& local, std::chrono::hours max_age);

// The rows of "photo_thumbnail", "photo_thumbnails_missing", "report_picture",
// "report_photo_copy", "report_photo_copies_missing" and "report_photo_copies_prune".
std::vector<CommandRow> commands(const AppDirs& dirs);

}  // namespace mb::photos
