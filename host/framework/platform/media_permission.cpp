/*
 * Grants camera-only capture to pages under one fixed address prefix.
 */
#include "framework/platform/media_permission.hpp"

namespace mb {

namespace {
// The closing slash ends the host name, so a longer host cannot match.
constexpr std::string_view kOwnPagePrefix = "app://localhost/";
}

bool grant_media_request(const MediaRequest& request) {
  return request.video && !request.audio && !request.display && request.page_uri.starts_with(kOwnPagePrefix);
}

}  // namespace mb
