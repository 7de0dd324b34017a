#pragma once
// Host plugins serve the calls named "plugin:<plugin>|<command>".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "call.hpp"

namespace mb {

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Called on the main loop thread after the grant check. Must answer `call.reply` exactly once,
  // now or later (work done on another thread answers through answer_on_main/fail_on_main).
  virtual void handle(std::string_view command, Call call) = 0;
};

class PluginRegistry {
 public:
  void add(std::unique_ptr<Plugin> plugin);
  Plugin* find(std::string_view name) const;
  // Names in registration order.
  std::vector<std::string> names() const;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace mb
