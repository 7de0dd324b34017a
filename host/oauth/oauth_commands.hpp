#pragma once
// The rows of the cloud sign-in: "cloud_settings" (the build's cloud settings, as one object),
// "oauth_loopback_listen" (the redirect listener, on the settings' loopback port) and
// "oauth_loopback_ready" (answers once that listener holds the port).
#include <vector>

#include "framework/commands/command_registry.hpp"
#include "oauth/cloud_settings.hpp"

namespace mb::oauth {

std::vector<CommandRow> commands(const CloudSettings& settings);

}  // namespace mb::oauth
