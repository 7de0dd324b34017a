#pragma once
// A local HTTPS stand-in of the AI service for the tests: serves "/api/ai" on 127.0.0.1 with a
// certificate of its own authority (made at start), checks the "x-mrbu-token" header, records
// every request and plays the answers it was given, in order.
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace mb::fakes {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;  // raw bytes as received
  int remote_port = 0;  // the same port for two requests: one connection served both

  // The value of a header, or nullptr when the request did not carry it.
  const std::string* header(const std::string& lower_name) const;
};

struct ScriptedAnswer {
  enum class Mode {
    Normal,
    Truncated,  // status and headers, then the connection closes halfway through the body
    Hang,       // no answer until the stand-in stops
  };
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  Mode mode = Mode::Normal;
  std::chrono::milliseconds delay{0};
  // When not 0, the delay ends as soon as this many requests have been in the stand-in at once.
  int release_at_in_flight = 0;
  std::string location;  // for redirects
};

// A chat answer whose first choice's message content is `content`.
ScriptedAnswer chat_answer(const std::string& content);

class FakeAiService {
 public:
  explicit FakeAiService(std::string token);
  ~FakeAiService();
  FakeAiService(const FakeAiService&) = delete;
  FakeAiService& operator=(const FakeAiService&) = delete;

  std::string url() const;  // https://127.0.0.1:<port>/api/ai
  const std::string& ca_pem() const;

  // Answers to play, one per request, in order. Without one, a GET with the right token is
  // answered 204 and a POST 500; a wrong token is answered 401 whatever is scripted.
  void script(ScriptedAnswer answer);
  std::vector<RecordedRequest> requests() const;
  int max_in_flight() const;
  void reset();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One HTTPS request read as raw text, for what the stand-in's HTTP parser hides (a header
// sent with an empty value). Answers 204 and closes.
class RawRequestCapture {
 public:
  RawRequestCapture();
  ~RawRequestCapture();
  RawRequestCapture(const RawRequestCapture&) = delete;
  RawRequestCapture& operator=(const RawRequestCapture&) = delete;

  std::string url() const;
  const std::string& ca_pem() const;
  // The request line and headers, up to the blank line; empty if none came within 10 seconds.
  std::string head();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mb::fakes
