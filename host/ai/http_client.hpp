#pragma once
// The process-wide HTTPS client of the AI commands, on libcurl.
//
// Connections are reused: a task borrows an easy handle of its own for the length of one request
// and gives it back with its live connections. Handles are never shared between threads at the
// same time (libcurl does not support sharing one connection cache between concurrent threads);
// DNS answers and TLS sessions are shared through one share handle with locks.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mb::ai {

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::optional<std::string> body;
  // When set, the body of a 2xx answer is not kept.
  bool skip_success_body = false;
  // Authorities (PEM) trusted in place of the system's; set by test builds only. libcurl keeps
  // it in the connection's identity, so a connection made under it is never reused without it.
  std::string trusted_ca_pem;
};

struct HttpAnswer {
  long status = 0;
  std::string body;  // raw bytes
  // Set when the status and headers came but the body could not be read whole.
  std::optional<std::string> body_error;
};

// No answer came: the request could not be sent, the connection or TLS failed or the time-out
// elapsed before the status line. The text is the client's own (English).
class NetworkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HttpClient {
 public:
  struct Settings {
    std::optional<std::chrono::milliseconds> total_timeout;
    bool share_sessions = false;
  };
  explicit HttpClient(Settings settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends one request and waits for the whole answer. Safe to call from several threads.
  HttpAnswer send(const HttpRequest& request) const;

  const Settings& settings() const { return settings_; }

  // Answers larger than this fail as a network error instead of filling the memory.
  static constexpr std::size_t kMaxBody = 4 * 1024 * 1024;

 private:
  struct Impl;
  Settings settings_;
  std::unique_ptr<Impl> impl_;
};

// The one client of the process, built on first use (90-second total time-out). Should that
// fail, a client with default settings and no time-out serves instead.
const HttpClient& http_client();

}  // namespace mb::ai
