#include "oauth/oauth_commands.hpp"

#include <string_view>
#include <utility>

#include "oauth/loopback_listener.hpp"
#include "oauth/loopback_readiness.hpp"

namespace mb::oauth {

namespace {

// Longer than a listener waits for an older one to let the port go, with room for a busy machine
// to start its thread.
constexpr std::chrono::milliseconds kReadyWait{30'000};

// The listener's codes as kinds of failure; the code, with its detail, stays the failure's detail.
Failure loopback_failure(std::string text) {
  static const std::pair<std::string_view, FailureKind> kKinds[] = {
      {"oauth_port_busy", FailureKind::busy},   {"oauth_superseded", FailureKind::cancelled},
      {"oauth_timeout", FailureKind::timeout},  {"oauth_denied", FailureKind::denied},
      {"oauth_bad_state", FailureKind::invalid},
  };
  const std::string_view code = std::string_view(text).substr(0, text.find(':'));
  for (const auto& [name, kind] : kKinds)
    if (code == name) return {kind, std::move(text)};
  return {FailureKind::internal, std::move(text)};
}

// The listener's own failures (memory, a thread that cannot go on) still answer with a code the
// interface knows.
LoopbackResult listen_or_internal(const json& args, std::uint16_t port) {
  try {
    return listen_loopback(args.at("expectedState").get<std::string>(), args.at("timeoutSecs").get<std::uint64_t>(),
                           {port, nullptr});
  } catch (const std::exception& e) {
    return {false, std::string("oauth_internal:") + e.what()};
  } catch (...) {
    return {false, "oauth_internal:unknown failure"};
  }
}

}  // namespace

std::vector<CommandRow> commands(const CloudSettings& settings) {
  const std::uint16_t port = settings.loopback_port;
  return {
      CommandRow{"cloud_settings", {}, RunMode::MainThread, std::nullopt,
                 returning([settings](const json&) { return to_json(settings); })},
      // A sign-in waits minutes for the user: it gets a thread of its own rather than a worker
      // that e-mail or the AI commands wait for.
      CommandRow{"oauth_loopback_listen",
                 {{"expectedState", args::text()}, {"timeoutSecs", args::u64()}},
                 RunMode::OwnThread,
                 std::nullopt,
                 [port](const json& args, ReplyOnce& reply) {
                   LoopbackResult result = listen_or_internal(args, port);
                   if (result.ok) std::move(reply).resolve(std::move(result.text));
                   else std::move(reply).reject(loopback_failure(std::move(result.text)));
                 }},
      // Answers once the listener of that sign-in holds the port (the browser may be opened), or
      // the error that listener ended with. Waits on a thread of its own.
      CommandRow{"oauth_loopback_ready",
                 {{"expectedState", args::text()}},
                 RunMode::OwnThread,
                 std::nullopt,
                 [](const json& args, ReplyOnce& reply) {
                   const auto error = LoopbackReadiness::process().wait_listening(
                       args.at("expectedState").get<std::string>(), kReadyWait);
                   if (error) std::move(reply).reject(loopback_failure(*error));
                   else std::move(reply).resolve(true);
                 }},
  };
}

}  // namespace mb::oauth
