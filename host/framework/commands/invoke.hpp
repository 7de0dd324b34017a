#pragma once
// Routes one call through the command registry: a plugin command only with its grant, the
// program's own commands without one, each on the thread its row asks for.
#include "framework/commands/call.hpp"
#include "framework/commands/command_registry.hpp"

namespace mb {

// Reads the page's message {"cmd", "args"} or {"cmd", "bytes": Base64} into a call without a reply.
// Throws std::exception when the message is malformed, CommandError (with the text to answer) when
// it nests deeper than kMaxJsonDepth.
Call call_from_message(std::string_view text);

// "Command <name> not found".
std::string not_found_text(std::string_view name);

class Invoker {
 public:
  explicit Invoker(const CommandRegistry& registry) : registry_(registry) {}
  // Main loop thread only. The call is always answered, now or later.
  void dispatch(Call call) const;

 private:
  const CommandRegistry& registry_;
};

}  // namespace mb
