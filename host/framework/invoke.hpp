#pragma once
// Routes one call: plugin commands through the grant check to their plugin, every other name
// to the program's own command handler.
#include "call.hpp"
#include "plugin.hpp"

namespace mb {

// Reads the page's message {"cmd", "args"} or {"cmd", "bytes": Base64} into a call without a reply.
// Throws std::exception when the message is malformed, CommandError (with the text to answer) when
// it nests deeper than kMaxJsonDepth.
Call call_from_message(std::string_view text);

class Invoker {
 public:
  explicit Invoker(const PluginRegistry& plugins) : plugins_(plugins) {}
  // Main loop thread only. The call is always answered.
  void dispatch(Call call) const;

 private:
  const PluginRegistry& plugins_;
};

}  // namespace mb
