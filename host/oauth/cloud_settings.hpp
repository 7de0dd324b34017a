#pragma once
// Where the two cloud services are and how this application is registered with them: settings of
// the build. The interface calls the services itself and reads these from the host, so that a
// build (or the test bridge) can point it elsewhere without a rebuilt interface; the page's
// connect-src is made from the same addresses.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/commands/reply.hpp"

namespace mb::oauth {

struct CloudSettings {
  // Addresses without a path; the interface adds the services' own paths.
  std::string google_auth;      // the authorisation page, opened in the browser
  std::string google_token;     // the token endpoint
  std::string google_api;       // the Drive API and its upload endpoint
  std::string dropbox_auth;     // the authorisation page, opened in the browser
  std::string dropbox_api;      // the token endpoint and the API's remote-procedure calls
  std::string dropbox_content;  // downloads and uploads
  std::string google_client_id_desktop;
  std::string google_client_secret_desktop;  // empty when the build has none
  std::string google_client_id_pwa;
  std::string dropbox_app_key;  // empty (or the placeholder) when no Dropbox app is registered
  std::string companion_origin;
  // The loopback port of the redirect; only tests, which run side by side, change it.
  std::uint16_t loopback_port;
};

// The settings this build was configured with.
CloudSettings default_cloud_settings();

// The origins the page fetches from: token, API and content hosts (the authorisation pages are
// opened in the browser, never fetched).
std::vector<std::string> fetched_origins(const CloudSettings& settings);

// The object the interface reads; the secret is in it because the interface sends it itself.
ojson to_json(const CloudSettings& settings);

// Replaces the members named in `overrides` (keys as in `to_json`). Throws std::invalid_argument
// for a key of the wrong type.
CloudSettings with_overrides(CloudSettings settings, const json& overrides);

}  // namespace mb::oauth
