#include "email/build_hooks.hpp"

namespace mb::email {

std::string extra_trusted_roots_pem() { return {}; }

std::chrono::milliseconds io_timeout() { return std::chrono::seconds(60); }

}  // namespace mb::email
