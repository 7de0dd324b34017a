#pragma once
// Routes one call: plugin commands through the grant check to their plugin, every other name
// to the program's own command handler.
#include "call.hpp"
#include "plugin.hpp"

namespace mb {

class Invoker {
 public:
  explicit Invoker(const PluginRegistry& plugins) : plugins_(plugins) {}
  // Main loop thread only. The call is always answered.
  void dispatch(Call call) const;

 private:
  const PluginRegistry& plugins_;
};

}  // namespace mb
