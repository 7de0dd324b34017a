#pragma once
// The rows of the cloud sign-in: "cloud_settings" (the build's cloud settings, as one object) and
// "oauth_loopback_listen" (the redirect listener, on the settings' loopback port).
#include <vector>

#include "framework/command_registry.hpp"
#include "oauth/cloud_settings.hpp"

namespace mb::oauth {

std::vector<CommandRow> commands(const CloudSettings& settings);

}  // namespace mb::oauth
