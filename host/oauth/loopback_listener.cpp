#include "oauth/loopback_listener.hpp"

#include <algorithm>
#include <optional>
#include <thread>

#include "framework/excerpt.hpp"
#include "framework/unicode_text.hpp"
#include "oauth/loopback_gate.hpp"

namespace mb::oauth {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string_view kSuccessPage =
    "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Mirabou</title></head>"
    "<body style=\"font-family:system-ui,sans-serif;text-align:center;padding-top:3rem;color:#1f2937\">"
    "<h2>\u2705 Connexion r\u00e9ussie</h2><p>Vous pouvez fermer cet onglet et revenir \u00e0 Mirabou.</p></body></html>";
const std::string_view kFailurePage =
    "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Mirabou</title></head>"
    "<body style=\"font-family:system-ui,sans-serif;text-align:center;padding-top:3rem;color:#b91c1c\">"
    "<h2>Connexion interrompue</h2><p>Vous pouvez fermer cet onglet et r\u00e9essayer depuis Mirabou.</p></body></html>";

namespace {

// How long a call waits for an older listener to let the port go.
constexpr auto kPortWait = 6s;
constexpr auto kPollInterval = 120ms;
// One connection gets this long in all, reads and answer included: a client that sends a byte now
// and then must not hold the port for the whole sign-in.
constexpr auto kConnectionTime = 5s;
constexpr std::size_t kReadChunk = 1024;
constexpr std::size_t kMaxLineBytes = 65536;
// After an answer, what the browser has still sent (the rest of its headers) is read and dropped,
// waiting no longer than this for more: the poll must go on.
constexpr auto kLinger = 100ms;
constexpr std::string_view kNoContent = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";

LoopbackResult failure(std::string text) { return {false, std::move(text)}; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Equal lengths are compared over every byte, so the time taken tells nothing of where they differ.
bool same_state(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < given.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return diff == 0;
}

// The request line: what arrives before the first line feed (all of it when none arrives), read
// until the line is complete, 64 KiB have come without one, the client stops or the time is up.
std::string read_request_line(TcpSocket& connection) {
  std::string buffer;
  char chunk[kReadChunk];
  while (buffer.find('\n') == std::string::npos && buffer.size() < kMaxLineBytes) {
    std::size_t n = 0;
    try {
      n = connection.receive(chunk, sizeof chunk, kConnectionTime);
    } catch (const SocketError&) {
      break;  // what has arrived is all there is
    }
    if (n == 0) break;
    buffer.append(chunk, n);
  }
  std::string line = buffer.substr(0, buffer.find('\n'));
  while (!line.empty() && line.back() == '\r') line.pop_back();
  return utf8_lossy(line);
}

struct RedirectAnswer {
  std::optional<std::string> code, state, error;
};

// The query of the request's target, up to a second "?"; nothing when there is no query.
std::optional<RedirectAnswer> read_answer(const std::string& request_line) {
  const auto tokens = split_white_space(request_line);
  const std::string_view target = tokens.size() >= 2 ? tokens[1] : std::string_view();
  const auto question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  query = query.substr(0, query.find('?'));
  RedirectAnswer answer;
  std::size_t start = 0;
  for (;;) {
    const auto amp = query.find('&', start);
    const std::string_view piece = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    const auto eq = piece.find('=');
    const std::string_view name = piece.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    if (name == "code") answer.code = percent_decode(value);
    else if (name == "state") answer.state = percent_decode(value);
    else if (name == "error") answer.error = percent_decode(value);
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return answer;
}

void send_quietly(TcpSocket& connection, std::string_view bytes) {
  try {
    connection.send_all(bytes, kConnectionTime);
  } catch (const SocketError&) {
    // the browser has gone; the result stands
  }
}

// The result of one browser request, or nothing when it settles nothing (a favicon, a request
// without code or error), which is answered 204 and leaves the listener waiting.
std::optional<LoopbackResult> handle_connection(TcpSocket& connection, std::string_view expected_state) {
  const auto answer = read_answer(read_request_line(connection));
  if (answer && (answer->error || answer->code)) {
    const bool expected = answer->state && same_state(*answer->state, expected_state);
    LoopbackResult result;
    // A provider echoes the state with its errors too: an error that does not carry it comes from
    // an old tab or another page, and must not read as the user's refusal.
    if (!expected) result = failure("oauth_bad_state");
    else if (answer->error) result = failure("oauth_denied:" + excerpt(*answer->error));
    else result = {true, *answer->code};
    write_html_response(connection, result.ok ? kSuccessPage : kFailurePage);
    connection.finish(kLinger);
    return result;
  }
  send_quietly(connection, kNoContent);
  connection.finish(kLinger);
  return std::nullopt;
}

}  // namespace

std::string percent_decode(std::string_view value) {
  std::string bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < value.size() && hex_value(value[i + 1]) >= 0 && hex_value(value[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  return utf8_lossy(bytes);
}

void write_html_response(TcpSocket& connection, std::string_view body) {
  std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  response += std::to_string(body.size());
  response += "\r\nConnection: close\r\n\r\n";
  response += body;
  send_quietly(connection, response);
}

LoopbackResult listen_loopback(const std::string& expected_state, std::uint64_t timeout_secs,
                               const LoopbackOptions& options) {
  LoopbackGate& gate = LoopbackGate::process();
  const auto claim = gate.claim(kPortWait);
  if (claim.outcome == LoopbackGate::Outcome::superseded) return failure("oauth_superseded");
  if (claim.outcome == LoopbackGate::Outcome::busy) return failure("oauth_port_busy");
  // Declared in this order, the listening socket is closed before the port is released, so the
  // next holder can bind at once.
  LoopbackGate::Hold hold(gate, claim.generation);
  std::optional<TcpListener> listener;
  try {
    listener.emplace(TcpListener::bind_loopback(options.port));
  } catch (const SocketError& e) {
    return failure(std::string("oauth_port_busy:") + e.what());
  }
  const auto seconds = std::clamp<std::uint64_t>(timeout_secs, 1, kMaxTimeoutSecs);
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (options.on_poll) options.on_poll();
    if (gate.superseded(claim.generation)) return failure("oauth_superseded");
    const auto now = Clock::now();
    if (now >= deadline) return failure("oauth_timeout");
    std::optional<std::string> accept_error;
    auto connection = [&]() -> std::optional<TcpSocket> {
      try {
        return listener->accept(std::min<Clock::time_point>(now + kConnectionTime, deadline));
      } catch (const SocketError& e) {
        accept_error = e.what();
        return std::nullopt;
      }
    }();
    if (accept_error) return failure("oauth_internal:" + *accept_error);
    if (!connection) {
      std::this_thread::sleep_for(kPollInterval);
      continue;
    }
    if (auto result = handle_connection(*connection, expected_state)) return *result;
  }
}

}  // namespace mb::oauth
