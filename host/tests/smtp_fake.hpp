#pragma once
// Test helper: the local SMTP server of tests/fakes (started by `make test`, or here when a test
// binary runs on its own) and the servers each test asks it for.
#include <httplib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>

#include "framework/commands/call.hpp"

namespace mb::testing {

inline void start_fake_smtp_if_needed() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!std::getenv("MB_TEST_SMTP_IO_TIMEOUT_MS")) setenv("MB_TEST_SMTP_IO_TIMEOUT_MS", "1500", 1);
    if (std::getenv("MB_TEST_SMTP_CONTROL")) return;
    // Find tests/fakes/smtp_server.py above the test binary.
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    while (!std::filesystem::exists(dir / "tests/fakes/smtp_server.py")) {
      if (dir == dir.root_path()) throw std::runtime_error("tests/fakes/smtp_server.py not found");
      dir = dir.parent_path();
    }
    // `exec` makes this process the server's parent, so the server ends with it.
    const std::string cmd = "exec python3 '" + (dir / "tests/fakes/smtp_server.py").string() + "'";
    FILE* out = popen(cmd.c_str(), "r");
    if (!out) throw std::runtime_error("cannot start the SMTP fake");
    char line[4096];
    while (std::fgets(line, sizeof line, out)) {
      std::string l(line);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      if (l == "ready") return;  // the pipe stays open for the server's lifetime
      const auto eq = l.find('=');
      if (eq != std::string::npos) setenv(l.substr(0, eq).c_str(), l.substr(eq + 1).c_str(), 1);
    }
    throw std::runtime_error("the SMTP fake did not start");
  });
}

// One server of the fake, with its scenario.
class FakeSmtp {
 public:
  explicit FakeSmtp(const json& scenario = json::object()) {
    start_fake_smtp_if_needed();
    auto res = client().Post("/servers", scenario.dump(), "application/json");
    if (!res || res->status != 200) throw std::runtime_error("the SMTP fake refused a server");
    const json info = json::parse(res->body);
    id_ = info.at("id").get<int>();
    ssl_port = info.at("ssl_port").get<int>();
    starttls_port = info.at("starttls_port").get<int>();
  }

  json sessions() const {
    auto res = client().Get("/servers/" + std::to_string(id_));
    if (!res || res->status != 200) throw std::runtime_error("the SMTP fake lost a server");
    return json::parse(res->body).at("sessions");
  }

  int ssl_port = 0;
  int starttls_port = 0;

 private:
  static httplib::Client client() {
    httplib::Client c(std::getenv("MB_TEST_SMTP_CONTROL"));
    c.set_read_timeout(10, 0);
    return c;
  }
  int id_ = 0;
};

}  // namespace mb::testing
