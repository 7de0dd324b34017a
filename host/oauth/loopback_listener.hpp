#pragma once
// The end of a desktop sign-in: the provider sends the browser back to this computer's loopback
// address (127.0.0.1 and ::1 are both held) with the authorisation answer in the query. The
// listener waits for the request that carries the expected state, shows the browser a short page
// and hands the code to the interface. It never sees a token.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/platform/socket.hpp"

namespace mb::oauth {

// The port registered with both providers as part of the redirect address.
inline constexpr std::uint16_t kLoopbackPort = 14237;
// Sign-ins wait for the user in a browser; an hour is more than any of them needs, and a larger
// value must not overflow the clock.
inline constexpr std::uint64_t kMaxTimeoutSecs = 3600;

struct LoopbackOptions {
  std::uint16_t port = kLoopbackPort;
  // Called at every poll while the port is held. Tests make a failure happen there.
  std::function<void()> on_poll;
};

// The code (`ok`) or an error text: a code such as "oauth_timeout", then ":" and a detail for
// some of them.
struct LoopbackResult {
  bool ok = false;
  std::string text;
};

// Claims the port (a newer call takes it over), listens for at most `timeout_secs` (0 counts as 1,
// anything above kMaxTimeoutSecs as that) and answers the code, or the refusal, of the first
// request that carries the expected state. Requests with another state are shown the failure page
// and change nothing; when one came and the time runs out, the answer is "oauth_bad_state".
// Throws only on failures of its own (memory, a test's injected failure); the port is released
// on every way out. Each step is told to LoopbackReadiness, under the expected state.
LoopbackResult listen_loopback(const std::string& expected_state, std::uint64_t timeout_secs,
                               const LoopbackOptions& options = {});

// A query value as the browser encoded it: "+" is a space, "%" and two hexadecimal digits a byte,
// any other "%" stays as it is. Invalid UTF-8 in the result becomes U+FFFD.
std::string percent_decode(std::string_view value);

// One complete "200 OK" answer with an HTML body; a connection the browser has left is no concern.
void write_html_response(TcpSocket& connection, std::string_view body);

// The pages shown in the browser once the listener has decided.
extern const std::string_view kSuccessPage;
extern const std::string_view kFailurePage;

}  // namespace mb::oauth
