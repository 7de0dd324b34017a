/*
 * Builds the cloud settings from build-time constants, writes them out as JSON and applies JSON
 * overrides to them. One table pairs each key with its text member, so both directions accept the
 * same names. The port is a number and is handled beside the table under its own key.
 */
#include "oauth/cloud_settings.hpp"

#include <stdexcept>
#include <utility>

#include "build_settings.hpp"
#include "oauth/loopback_listener.hpp"

namespace mb::oauth {

namespace {

// One table of the text members and their keys, for both directions.
const std::vector<std::pair<const char*, std::string CloudSettings::*>>& text_members() {
  static const std::vector<std::pair<const char*, std::string CloudSettings::*>> members = {
      {"googleAuthUrl", &CloudSettings::google_auth},
      {"googleTokenUrl", &CloudSettings::google_token},
      {"googleApiUrl", &CloudSettings::google_api},
      {"dropboxAuthUrl", &CloudSettings::dropbox_auth},
      {"dropboxApiUrl", &CloudSettings::dropbox_api},
      {"dropboxContentUrl", &CloudSettings::dropbox_content},
      {"googleClientIdDesktop", &CloudSettings::google_client_id_desktop},
      {"googleClientSecretDesktop", &CloudSettings::google_client_secret_desktop},
      {"googleClientIdPwa", &CloudSettings::google_client_id_pwa},
      {"dropboxAppKey", &CloudSettings::dropbox_app_key},
      {"companionOrigin", &CloudSettings::companion_origin},
  };
  return members;
}

constexpr const char* kPortKey = "loopbackPort";

}  // namespace

CloudSettings default_cloud_settings() {
  // Values are matched by position, so their order must follow the members of CloudSettings; two
  // swapped texts would still compile.
  return {MB_GOOGLE_AUTH_URL,
          MB_GOOGLE_TOKEN_URL,
          MB_GOOGLE_API_URL,
          MB_DROPBOX_AUTH_URL,
          MB_DROPBOX_API_URL,
          MB_DROPBOX_CONTENT_URL,
          MB_GOOGLE_CLIENT_ID_DESKTOP,
          MB_GOOGLE_CLIENT_SECRET_DESKTOP,
          MB_GOOGLE_CLIENT_ID_PWA,
          MB_DROPBOX_APP_KEY,
          MB_COMPANION_ORIGIN,
          kLoopbackPort};
}

std::vector<std::string> fetched_origins(const CloudSettings& s) {
  // Addresses are returned as configured, not cut down to scheme and host.
  return {s.google_token, s.google_api, s.dropbox_api, s.dropbox_content};
}

ojson to_json(const CloudSettings& settings) {
  ojson out = ojson::object();
  for (const auto& [key, member] : text_members()) out[key] = settings.*member;
  out[kPortKey] = settings.loopback_port;
  return out;
}

// Works on its own copy, so a throw halfway leaves the caller's settings unchanged. Absent keys
// keep their value and unknown keys are ignored.
CloudSettings with_overrides(CloudSettings settings, const json& overrides) {
  if (!overrides.is_object()) throw std::invalid_argument("cloud settings: expected an object");
  for (const auto& [key, member] : text_members()) {
    if (!overrides.contains(key)) continue;
    if (!overrides.at(key).is_string()) throw std::invalid_argument(std::string("cloud settings: ") + key + " is not a text");
    settings.*member = overrides.at(key).get<std::string>();
  }
  if (overrides.contains(kPortKey)) {
    const json& port = overrides.at(kPortKey);
    // A parsed -1 or 8080.0 is not an unsigned number and is refused. The range is tested on 64
    // bits, before the narrowing below, which would turn 65536 into 0.
    if (!port.is_number_unsigned() || port.get<std::uint64_t>() == 0 || port.get<std::uint64_t>() > 65535)
      throw std::invalid_argument("cloud settings: loopbackPort is not a port");
    settings.loopback_port = static_cast<std::uint16_t>(port.get<std::uint64_t>());
  }
  return settings;
}

}  // namespace mb::oauth
