#include "testbridge/test_endpoints.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ai/ai_commands.hpp"

namespace mb {

namespace {

// Points the AI commands at the tests' stand-in and trusts its authority: MIRABOU_TEST_AI_URL
// (its address) and MIRABOU_TEST_AI_CA (its authority, a PEM file).
void point_ai_at_stand_in() {
  const char* url = std::getenv("MIRABOU_TEST_AI_URL");
  if (!url || !*url) return;
  std::string pem;
  if (const char* ca = std::getenv("MIRABOU_TEST_AI_CA"); ca && *ca) {
    std::ifstream file(ca);
    std::ostringstream text;
    text << file.rdbuf();
    pem = text.str();
  }
  ai::register_ai_commands({url, pem});
}

}  // namespace

TestBackends install_test_backends(const HostServices&) { return {}; }

// Runs after the program's commands are registered, so registrations made here replace them.
void install_test_endpoints(httplib::Server&, TestBackends&) { point_ai_at_stand_in(); }

}  // namespace mb
