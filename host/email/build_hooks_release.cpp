/*
 * Supplies the program's fixed values: no extra authorities, 60 seconds per wait, two minutes per
 * dialogue.
 */
#include "email/build_hooks.hpp"

namespace mb::email {

std::string extra_trusted_roots_pem() { return {}; }

std::chrono::milliseconds io_timeout() { return std::chrono::seconds(60); }

std::chrono::milliseconds dialogue_time_limit() { return std::chrono::minutes(2); }

}  // namespace mb::email
