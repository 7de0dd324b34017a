#include "framework/web/photo_route.hpp"

#include "framework/platform/regular_file.hpp"

namespace mb {

namespace {

// Far above any photo a phone or a camera takes; past it the file is not a child's photo.
constexpr std::size_t kMaxPictureBytes = 64u * 1024 * 1024;

}  // namespace

std::optional<std::string> picture_type(std::string_view b) {
  if (b.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (b.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return "image/webp";
  return std::nullopt;
}

bool is_photo_route(std::string_view path) { return path.starts_with(kPhotoRoutePrefix); }

std::optional<Picture> photo_route_picture(std::string_view absolute_path, const FileScopes& scopes) {
  const auto path = normalize_path(absolute_path);
  if (!path || !scopes.assets.allows(*path)) return std::nullopt;
  std::string bytes;
  try {
    bytes = read_regular_file(*path, kMaxPictureBytes);
  } catch (const FileReadError&) {
    return std::nullopt;
  }
  auto mime = picture_type(bytes);
  if (!mime) return std::nullopt;
  return Picture{std::move(*mime), std::move(bytes)};
}

}  // namespace mb
