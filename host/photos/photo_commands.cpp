#include "photos/photo_commands.hpp"

#include <glib.h>

#include <chrono>
#include <iostream>
#include <regex>
#include <system_error>

#include "framework/platform/digest.hpp"
#include "framework/platform/files.hpp"
#include "framework/platform/gref.hpp"
#include "framework/platform/regular_file.hpp"
#include "photos/picture_scaling.hpp"

namespace mb::photos {

namespace fs = std::filesystem;

namespace {

// The same limit as the photo route: past it a file is not a photo of this program.
constexpr std::size_t kMaxPictureBytes = 64u * 1024 * 1024;
// A light JPEG within the report's size is embedded as it came: re-encoding would only lose detail.
constexpr std::size_t kReportPassThroughBytes = 512u * 1024;

const std::regex& uuid_name() {
  static const std::regex re("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  return re;
}

std::optional<std::string> stored_uuid(std::string_view path) {
  constexpr std::string_view prefix = "photos/", suffix = ".jpg";
  if (!path.starts_with(prefix) || !path.ends_with(suffix)) return std::nullopt;
  std::string uuid(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
  if (!std::regex_match(uuid, uuid_name())) return std::nullopt;
  return uuid;
}

struct DataUrl {
  std::string_view mime;
  std::string_view base64;
};

std::optional<DataUrl> parse_data_url(std::string_view text) {
  constexpr std::string_view marker = ";base64,";
  if (!text.starts_with("data:")) return std::nullopt;
  const auto at = text.find(marker);
  if (at == std::string_view::npos || at <= 5 || at + marker.size() >= text.size()) return std::nullopt;
  const auto mime = text.substr(5, at - 5);
  if (mime != "image/jpeg" && mime != "image/png" && mime != "image/webp") return std::nullopt;
  return DataUrl{mime, text.substr(at + marker.size())};
}

std::string decode_base64(std::string_view text) {
  const std::string copy(text);  // g_base64_decode needs a terminated string
  gsize length = 0;
  const GOwned<guchar> bytes(g_base64_decode(copy.c_str(), &length));
  return std::string(reinterpret_cast<const char*>(bytes.get()), length);
}

std::string encode_base64(std::string_view bytes) {
  const GOwned<gchar> text(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  return std::string(text.get());
}

// The key of a data URL's derived files; the database's sha256() gives the same.
std::string data_url_key(std::string_view text) {
  try {
    return sha256_hex(text);
  } catch (const std::runtime_error&) {
    throw CommandError(FailureKind::internal, "photo : empreinte impossible");
  }
}

// Written in full before it takes its name (see ReplacingFile), so no half-written picture is
// ever shown, whatever stops the program. `failure` is the error's text.
void write_atomically(const fs::path& target, const std::string& bytes, const char* failure) {
  std::error_code ignored;
  fs::create_directories(target.parent_path(), ignored);
  try {
    replace_file(target, bytes);
  } catch (const std::system_error& e) {
    throw CommandError(kind_of_errno(e.code().value()), failure);
  }
}

std::string picture_bytes(const fs::path& local, std::string_view picture) {
  if (stored_uuid(picture)) {
    const fs::path file = local / std::string(picture);
    // A link in the photos folder never leads the maker to a picture elsewhere.
    std::error_code error;
    if (fs::symlink_status(file, error).type() != fs::file_type::regular) throw CommandError(FailureKind::invalid, "photo illisible : pas un fichier");
    try {
      return read_regular_file(file, kMaxPictureBytes);
    } catch (const FileReadError& e) {
      throw CommandError(FailureKind::damaged, std::string("photo illisible : ") + e.what());
    }
  }
  const auto data = parse_data_url(picture);
  if (!data) throw CommandError(FailureKind::invalid, "photo : ni photo enregistrée ni image en data URL");
  return decode_base64(data->base64);
}

void make_thumbnail_file(const fs::path& local, const std::string& key, std::string_view bytes) {
  Jpeg thumbnail;
  try {
    thumbnail = scale_to_jpeg(bytes, kThumbnailSide, kThumbnailQuality);
  } catch (const PictureError& e) {
    throw CommandError(FailureKind::damaged, std::string("photo illisible : ") + e.what());
  }
  write_atomically(local / thumbnail_path(key), thumbnail.bytes, "photo : écriture de la miniature impossible");
}

// What a report embeds of a picture's bytes: the picture fitted into 1000 × 1000 as JPEG, or
// nothing when the bytes can be embedded as they are.
std::optional<std::string> fit_for_report(std::string_view bytes) {
  try {
    if (bytes.starts_with("\xFF\xD8\xFF") && bytes.size() <= kReportPassThroughBytes) {
      const Size size = picture_size(bytes);
      if (size.width <= kReportSide && size.height <= kReportSide) return std::nullopt;
    }
    return scale_to_jpeg(bytes, kReportSide, kReportQuality).bytes;
  } catch (const PictureError& e) {
    throw CommandError(FailureKind::damaged, std::string("photo illisible : ") + e.what());
  }
}

// A report copy's name: 64 lower-case hexadecimal digits and ".jpg", as `report_copy_path` makes it.
bool is_report_copy_name(const std::string& name) {
  static const std::regex re("[0-9a-f]{64}\\.jpg");
  return std::regex_match(name, re);
}

}  // namespace

std::optional<std::string> thumbnail_key(std::string_view picture) {
  if (auto uuid = stored_uuid(picture)) return uuid;
  if (parse_data_url(picture)) return data_url_key(picture);
  return std::nullopt;
}

std::string thumbnail_path(std::string_view key) { return "photos/thumbs/" + std::string(key) + ".jpg"; }

std::string make_thumbnail(const fs::path& local, std::string_view picture) {
  const auto key = thumbnail_key(picture);
  if (!key) throw CommandError(FailureKind::invalid, "photo : ni photo enregistrée ni image en data URL");
  const std::string path = thumbnail_path(*key);
  if (fs::is_regular_file(local / path)) return path;
  make_thumbnail_file(local, *key, picture_bytes(local, picture));
  return path;
}

PassResult make_missing_thumbnails(const fs::path& local) {
  PassResult result;
  const fs::path folder = local / "photos";
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return result;  // no photos folder yet: nothing to do
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    const std::string stored = "photos/" + name;
    const auto uuid = stored_uuid(stored);
    if (!uuid || fs::exists(local / thumbnail_path(*uuid), error)) continue;
    // Only plain files named as this program names photos; a link is never followed.
    if (fs::symlink_status(entry.path(), error).type() != fs::file_type::regular) continue;
    try {
      make_thumbnail_file(local, *uuid, picture_bytes(local, stored));
      ++result.made;
    } catch (const std::exception& e) {
      ++result.failed;
      std::cerr << "[photos] no thumbnail for " << stored << ": " << e.what() << "\n";
    }
  }
  return result;
}

std::string report_picture(std::string_view data_url) {
  const auto data = parse_data_url(data_url);
  if (!data) throw CommandError(FailureKind::invalid, "photo : pas une image en data URL");
  const auto fitted = fit_for_report(decode_base64(data->base64));
  return fitted ? "data:image/jpeg;base64," + encode_base64(*fitted) : std::string(data_url);
}

std::string report_copy_path(std::string_view key) { return "photos/report/" + std::string(key) + ".jpg"; }

std::string make_report_copy(const fs::path& local, std::string_view data_url) {
  const auto data = parse_data_url(data_url);
  if (!data) throw CommandError(FailureKind::invalid, "photo : pas une image en data URL");
  const std::string path = report_copy_path(data_url_key(data_url));
  if (fs::is_regular_file(local / path)) return path;
  const std::string bytes = decode_base64(data->base64);
  if (bytes.size() > kMaxPictureBytes) throw CommandError(FailureKind::too_large, "photo illisible : trop lourde");
  const auto fitted = fit_for_report(bytes);
  write_atomically(local / path, fitted ? *fitted : bytes, "photo : écriture de la copie du compte-rendu impossible");
  return path;
}

std::vector<std::string> missing_report_copies(const fs::path& local, const std::vector<std::string>& keys) {
  std::vector<std::string> missing;
  for (const auto& key : keys) {
    // Only names this program makes: a key never leads the check out of the copies' folder.
    if (!is_report_copy_name(key + ".jpg")) throw CommandError(FailureKind::invalid, "photo : clé de copie invalide");
    std::error_code error;
    if (fs::symlink_status(local / report_copy_path(key), error).type() != fs::file_type::regular) missing.push_back(key);
  }
  return missing;
}

int remove_old_report_copies(const fs::path& local, std::chrono::hours max_age) {
  int removed = 0;
  std::error_code error;
  fs::directory_iterator it(local / "photos/report", error);
  if (error) return removed;  // no copy made yet
  const auto limit = fs::file_time_type::clock::now() - max_age;
  for (const auto& entry : it) {
    // Only plain files named as this program names them: nothing else in the folder is touched.
    if (!is_report_copy_name(entry.path().filename().string())) continue;
    if (fs::symlink_status(entry.path(), error).type() != fs::file_type::regular) continue;
    const auto written = fs::last_write_time(entry.path(), error);
    if (!error && written < limit && fs::remove(entry.path(), error)) ++removed;
  }
  return removed;
}

std::vector<CommandRow> commands(const AppDirs& dirs) {
  const fs::path local = dirs.local;
  return {
      CommandRow{"photo_thumbnail", {{"picture", args::text()}}, RunMode::Task, std::nullopt,
                 returning([local](const json& a) { return ojson(make_thumbnail(local, a.at("picture").get<std::string>())); })},
      // Seconds of work on a large library: a thread of its own, so the file commands never wait.
      CommandRow{"photo_thumbnails_missing", {}, RunMode::OwnThread, std::nullopt, returning([local](const json&) {
                   const PassResult result = make_missing_thumbnails(local);
                   ojson answer;
                   answer["made"] = result.made;
                   answer["failed"] = result.failed;
                   return answer;
                 })},
      CommandRow{"report_picture", {{"dataUrl", args::text()}}, RunMode::Task, std::nullopt,
                 returning([](const json& a) { return ojson(report_picture(a.at("dataUrl").get<std::string>())); })},
      CommandRow{"report_photo_copy", {{"picture", args::text()}}, RunMode::Task, std::nullopt,
                 returning([local](const json& a) { return ojson(make_report_copy(local, a.at("picture").get<std::string>())); })},
      // Names and file checks only: the answer of a start that has every copy already.
      CommandRow{"report_photo_copies_missing", {{"keys", args::list(args::text())}}, RunMode::Task, std::nullopt,
                 returning([local](const json& a) {
                   return ojson(missing_report_copies(local, a.at("keys").get<std::vector<std::string>>()));
                 })},
      CommandRow{"report_photo_copies_prune", {{"days", args::u16()}}, RunMode::Task, std::nullopt,
                 returning([local](const json& a) {
                   return ojson(remove_old_report_copies(local, std::chrono::hours(24) * a.at("days").get<int>()));
                 })},
  };
}

}  // namespace mb::photos
