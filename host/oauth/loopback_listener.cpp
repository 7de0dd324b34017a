#include "oauth/loopback_listener.hpp"

#include <algorithm>
#include <list>
#include <optional>
#include <vector>

#include "framework/commands/excerpt.hpp"
#include "framework/commands/unicode_text.hpp"
#include "oauth/loopback_gate.hpp"
#include "oauth/loopback_readiness.hpp"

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
// One connection gets this long for its request line and headers. Connections are read side by
// side, so a client that stays silent or sends a byte now and then delays no other, and is
// answered 204 when its time is up.
constexpr auto kConnectionTime = 1s;
// At most this many connections at once: a browser opens a handful. A new one past it takes the
// place of an older one (see make_room).
constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kReadChunk = 1024;
constexpr std::size_t kMaxRequestBytes = 65536;
// After an answer, what the client still sends is read and dropped for this long (closing with
// unread bytes would reset the connection, and a reset can hide the answer).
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

// The request line: what arrived before the first line feed (all of it when none did).
std::string request_line(const std::string& request) {
  std::string line = request.substr(0, request.find('\n'));
  while (!line.empty() && line.back() == '\r') line.pop_back();
  return utf8_lossy(line);
}

bool headers_complete(const std::string& request) {
  return request.find("\r\n\r\n") != std::string::npos || request.find("\n\n") != std::string::npos;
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

enum class Verdict { settled, bad_state, nothing };

// What one request decides. A code or an error carrying the expected state settles the sign-in.
// One that carries another state, or none, comes from an old tab or from another program: its
// sender sees the failure page, and the listener goes on waiting for the real redirect. Anything
// else (a favicon, a request without code or error) is answered 204.
Verdict judge(const std::string& request, std::string_view expected_state, TcpSocket& connection,
              LoopbackResult& result) {
  const auto answer = read_answer(request_line(request));
  if (!answer || !(answer->error || answer->code)) {
    send_quietly(connection, kNoContent);
    return Verdict::nothing;
  }
  if (!answer->state || !same_state(*answer->state, expected_state)) {
    write_html_response(connection, kFailurePage);
    return Verdict::bad_state;
  }
  result = answer->error ? failure("oauth_denied:" + excerpt(*answer->error)) : LoopbackResult{true, *answer->code};
  write_html_response(connection, result.ok ? kSuccessPage : kFailurePage);
  return Verdict::settled;
}

// One client of the listener: its request while it is read, then the short linger after the answer.
struct Client {
  Client(TcpSocket connection, Clock::time_point until) : socket(std::move(connection)), deadline(until) {}
  TcpSocket socket;
  Clock::time_point deadline;
  std::string request;
  bool answered = false;
  bool gone = false;
};

// Reads what the client has sent; marks it gone at the end of its stream or on an error.
void read_available(Client& client) {
  char chunk[kReadChunk];
  try {
    const std::size_t n = client.socket.receive(chunk, sizeof chunk, 0ms);
    if (n == 0) client.gone = true;
    else if (!client.answered) client.request.append(chunk, n);
  } catch (const SocketError& e) {
    if (!e.timed_out()) client.gone = true;
  }
}

// Drops one client to let a new connection in. Turning the newcomer away instead would let any
// program on this computer keep the listener full of silent connections, so that the browser's
// redirect is never read. The oldest that has sent nothing goes first, then the oldest already
// answered, then the oldest still being read: a browser sends its request as soon as it connects.
void make_room(std::list<Client>& clients) {
  auto victim = std::find_if(clients.begin(), clients.end(), [](const Client& c) { return !c.answered && c.request.empty(); });
  if (victim == clients.end())
    victim = std::find_if(clients.begin(), clients.end(), [](const Client& c) { return c.answered; });
  if (victim == clients.end()) victim = clients.begin();
  clients.erase(victim);
}

bool request_done(const Client& client, Clock::time_point now) {
  return client.gone || now >= client.deadline || client.request.size() >= kMaxRequestBytes ||
         headers_complete(client.request);
}

// Every listening socket of the redirect. The providers' redirect addresses name 127.0.0.1 or
// "localhost", which a browser may reach on ::1 first: both are held, so that no other program on
// this computer can listen on either and receive the answer.
std::vector<TcpListener> bind_redirect(std::uint16_t port) {
  std::vector<TcpListener> listeners;
  listeners.push_back(TcpListener::bind_loopback(port));
  if (auto v6 = TcpListener::bind_loopback_v6(port)) listeners.push_back(std::move(*v6));
  return listeners;
}

std::chrono::milliseconds until(Clock::time_point when, Clock::time_point now) {
  return std::max(0ms, std::chrono::ceil<std::chrono::milliseconds>(when - now));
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

namespace {

// The listener itself; `bound` is told once it holds the port.
LoopbackResult listen(const std::string& expected_state, std::uint64_t timeout_secs, const LoopbackOptions& options,
                      const std::function<void()>& bound) {
  LoopbackGate& gate = LoopbackGate::process();
  const auto claim = gate.claim(kPortWait);
  if (claim.outcome == LoopbackGate::Outcome::superseded) return failure("oauth_superseded");
  if (claim.outcome == LoopbackGate::Outcome::busy) return failure("oauth_port_busy");
  // Declared in this order, the listening sockets are closed before the port is released, so the
  // next holder can bind at once.
  LoopbackGate::Hold hold(gate, claim.generation);
  std::vector<TcpListener> listeners;
  try {
    listeners = bind_redirect(options.port);
  } catch (const SocketError& e) {
    return failure(std::string("oauth_port_busy:") + e.what());
  }
  bound();
  const auto seconds = std::clamp<std::uint64_t>(timeout_secs, 1, kMaxTimeoutSecs);
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  std::list<Client> clients;
  // When the time runs out after an old tab's answer, that is the likelier story to tell.
  bool bad_state_seen = false;
  for (;;) {
    if (options.on_poll) options.on_poll();
    if (gate.superseded(claim.generation)) return failure("oauth_superseded");
    auto now = Clock::now();
    if (now >= deadline) return failure(bad_state_seen ? "oauth_bad_state" : "oauth_timeout");

    std::vector<int> fds;
    auto wake = std::min(deadline, now + kPollInterval);
    for (const auto& l : listeners) fds.push_back(l.fd());
    for (const auto& c : clients) {
      fds.push_back(c.socket.fd());
      wake = std::min(wake, c.deadline);
    }
    const auto ready = wait_readable(fds, until(wake, now));
    now = Clock::now();

    std::size_t at = listeners.size();
    for (auto& client : clients)
      if (ready[at++]) read_available(client);
    for (std::size_t i = 0; i < listeners.size(); ++i) {
      if (!ready[i]) continue;
      try {
        while (auto connection = listeners[i].accept(now + kConnectionTime)) {
          if (clients.size() >= kMaxConnections) make_room(clients);
          clients.emplace_back(std::move(*connection), now + kConnectionTime);
          // What has already arrived is taken now: a connection that has sent its request is no
          // longer one that has sent nothing, whatever connects after it.
          read_available(clients.back());
        }
      } catch (const SocketError& e) {
        return failure(std::string("oauth_internal:") + e.what());
      }
    }

    for (auto& client : clients) {
      if (client.answered || !request_done(client, now)) continue;
      LoopbackResult result;
      const Verdict verdict = judge(client.request, expected_state, client.socket, result);
      if (verdict == Verdict::settled) {
        client.socket.finish(kLinger);
        return result;
      }
      bad_state_seen = bad_state_seen || verdict == Verdict::bad_state;
      client.socket.end_sending();
      client.answered = true;
      client.deadline = now + kLinger;
    }
    std::erase_if(clients, [&](const Client& c) { return c.answered && (c.gone || now >= c.deadline); });
  }
}

}  // namespace

LoopbackResult listen_loopback(const std::string& expected_state, std::uint64_t timeout_secs,
                               const LoopbackOptions& options) {
  LoopbackReadiness& readiness = LoopbackReadiness::process();
  readiness.starting(expected_state);
  try {
    LoopbackResult result = listen(expected_state, timeout_secs, options, [&] { readiness.listening(expected_state); });
    readiness.ended(expected_state, result.ok ? std::nullopt : std::optional<std::string>(result.text));
    return result;
  } catch (const std::exception& e) {
    readiness.ended(expected_state, std::string("oauth_internal:") + e.what());
    throw;
  } catch (...) {
    readiness.ended(expected_state, std::string("oauth_internal:unknown failure"));
    throw;
  }
}

}  // namespace mb::oauth
