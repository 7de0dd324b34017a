#include "photo_route.hpp"

#include <glib.h>

#include "assets.hpp"

namespace mb {

std::optional<LocalFile> photo_route_file(std::string_view absolute_path, const FileScopes& scopes) {
  const auto path = normalize_path(absolute_path);
  if (!path || !scopes.assets.allows(*path)) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(*path, ec)) return std::nullopt;
  // Types by extension whatever its case ("IMG_01.JPG" from a camera is a JPEG too).
  g_autofree char* lowered = g_ascii_strdown(path->filename().c_str(), -1);
  return LocalFile{*path, mime_for_path(lowered)};
}

}  // namespace mb
