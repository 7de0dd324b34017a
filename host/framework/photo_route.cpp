/*
 * Loads a picture from disk only when its normalised path is in the assets scope, it is a regular
 * file, and its first bytes show JPEG, PNG or WebP; otherwise the result is empty.
 */
#include "photo_route.hpp"

#include <fstream>
#include <iterator>

namespace mb {

std::optional<std::string> picture_type(std::string_view b) {
  if (b.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (b.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  // Bytes 4 to 7 hold the RIFF size, which varies, so they are not compared.
  if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return "image/webp";
  return std::nullopt;
}

bool is_photo_route(std::string_view path) { return path.starts_with(kPhotoRoutePrefix); }

std::optional<Picture> photo_route_picture(std::string_view absolute_path, const FileScopes& scopes) {
  const auto path = normalize_path(absolute_path);
  // Checked after links are followed, so a link counts as its target.
  if (!path || !scopes.assets.allows(*path)) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(*path, ec)) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  auto mime = picture_type(bytes);
  if (!mime) return std::nullopt;
  return Picture{std::move(*mime), std::move(bytes)};
}

}  // namespace mb
