#pragma once
// The window's file traffic with the page: local pictures through the photo route, and downloads
// the page starts (a Blob link with `download`) saved into the downloads folder.
#include <webkit2/webkit2.h>

#include <string_view>

#include "framework/commands/scope.hpp"

namespace mb {

// Answers an app:// request whose (still encoded) path begins with the photo route prefix.
void serve_photo_route(WebKitURISchemeRequest* request, std::string_view encoded_path, const FileScopes& scopes);

// Saves every download of the context into `folder` under its suggested name, never replacing a file.
void save_downloads_into(WebKitWebContext* context, const fs::path& folder);

}  // namespace mb
