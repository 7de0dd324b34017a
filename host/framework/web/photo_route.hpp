#pragma once
// The route under which the page shows local pictures: "/asset/" followed by the file's absolute
// path, URL-encoded (on the app's own origin, so the security policy's 'self' covers it). Only
// files that the asset scope allows are served (the photos folder and the user's picks), and only
// when their first bytes are a JPEG, PNG or WebP picture: a page or a drawing with scripts put in
// one of those folders must never run as a page of the app.
#include <optional>
#include <string>
#include <string_view>

#include "framework/commands/scope.hpp"

namespace mb {

inline constexpr std::string_view kPhotoRoutePrefix = "/asset/";

// Headers of every picture answer: the type comes from the bytes, nothing may sniff another one,
// and even a browser that showed the answer as a document would give it no script and no origin.
inline constexpr const char* kPhotoRoutePolicy = "default-src 'none'; sandbox";
inline constexpr int kPhotoRouteRefused = 403;

struct Picture {
  std::string mime;
  std::string bytes;
};

// The picture type of a file from its first bytes, or nothing when they are not a JPEG, PNG or WebP.
std::optional<std::string> picture_type(std::string_view first_bytes);

// True for an address path under the photo route (still encoded or not).
bool is_photo_route(std::string_view path);

// The picture to serve for an (already decoded) absolute path, or nothing when it is refused:
// outside the scope, not a regular file, unreadable, or not a picture.
std::optional<Picture> photo_route_picture(std::string_view absolute_path, const FileScopes& scopes);

}  // namespace mb
