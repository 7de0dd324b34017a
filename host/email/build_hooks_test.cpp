// Test builds only: the local SMTP server's authority and a short time-out come from the
// environment the test runner sets (MB_TEST_SMTP_ROOT_CA, MB_TEST_SMTP_IO_TIMEOUT_MS).
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "email/build_hooks.hpp"

namespace mb::email {

std::string extra_trusted_roots_pem() {
  const char* path = std::getenv("MB_TEST_SMTP_ROOT_CA");
  if (!path || !*path) return {};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream pem;
  pem << in.rdbuf();
  return pem.str();
}

std::chrono::milliseconds io_timeout() {
  const char* ms = std::getenv("MB_TEST_SMTP_IO_TIMEOUT_MS");
  if (ms && *ms) return std::chrono::milliseconds(std::strtol(ms, nullptr, 10));
  return std::chrono::seconds(5);
}

std::chrono::milliseconds dialogue_time_limit() {
  const char* ms = std::getenv("MB_TEST_SMTP_TIME_LIMIT_MS");
  if (ms && *ms) return std::chrono::milliseconds(std::strtol(ms, nullptr, 10));
  return std::chrono::minutes(2);
}

}  // namespace mb::email
