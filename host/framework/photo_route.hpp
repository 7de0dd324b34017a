#pragma once
// The route under which the page shows local pictures: "/asset/" followed by the file's absolute
// path, URL-encoded (on the app's own origin, so the security policy's 'self' covers it). Only
// files that the asset scope allows are served: the photos folder and the user's picks.
#include <optional>
#include <string>
#include <string_view>

#include "scope.hpp"

namespace mb {

inline constexpr std::string_view kPhotoRoutePrefix = "/asset/";

struct LocalFile {
  fs::path path;  // normalised
  std::string mime;
};

// The file to serve for an (already decoded) absolute path, or nothing when it is refused or is
// not a regular file.
std::optional<LocalFile> photo_route_file(std::string_view absolute_path, const FileScopes& scopes);

}  // namespace mb
