#pragma once
// What differs between the program and its test builds in the SMTP client. The program links
// email/build_hooks_release.cpp; the test bridge and the host tests link build_hooks_test.cpp,
// so that a test authority and short time-outs can never reach the shipped program.
#include <chrono>
#include <string>

namespace mb::email {

// PEM text of authorities trusted in addition to the built-in roots (empty in the program).
std::string extra_trusted_roots_pem();

// Bound on each wait for the server once connected (reads, writes, TLS handshakes).
std::chrono::milliseconds io_timeout();

// Bound on a whole SMTP dialogue without a message (the connection test), from the first
// connection attempt to the answer: a server that trickles bytes must not keep a command for ever.
std::chrono::milliseconds dialogue_time_limit();

}  // namespace mb::email
