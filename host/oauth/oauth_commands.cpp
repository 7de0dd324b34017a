#include "oauth/oauth_commands.hpp"

#include "oauth/loopback_listener.hpp"

namespace mb::oauth {

namespace {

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
                   else std::move(reply).reject(std::move(result.text));
                 }},
  };
}

}  // namespace mb::oauth
