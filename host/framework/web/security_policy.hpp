#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace mb {

// The content security policy sent with every HTML answer. `extra_connect` origins are appended
// to connect-src (the test bridge adds its fakes' origins there); an origin is listed once.
std::string security_policy(const std::vector<std::string>& extra_connect = {});

// The outside services' origins of this build, in policy order.
std::vector<std::string> build_connect_origins();

}  // namespace mb
