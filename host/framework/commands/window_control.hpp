#pragma once
// What the page tells its window about itself, through two commands: whether it holds typed
// content that is not saved yet (the desktop's logout is then held, where the desktop can), and
// that she chose to close the window and let that content go. The window attaches its handlers
// while it exists; before and after, and in the test bridge, which has no window, the commands
// change nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/commands/command_registry.hpp"

namespace mb {

class WindowControl {
 public:
  struct Handlers {
    // `reason` is the page's own words for the desktop's logout dialog, in her language.
    std::function<void(bool held, const std::string& reason)> unsaved;
    std::function<void()> close;
  };

  void attach(Handlers handlers) { handlers_ = std::move(handlers); }
  void detach() { handlers_ = {}; }

  void set_unsaved(bool held, const std::string& reason) {
    if (handlers_.unsaved) handlers_.unsaved(held, reason);
  }
  void close() {
    if (handlers_.close) handlers_.close();
  }

 private:
  Handlers handlers_;
};

// The rows of `window_unsaved_work` {held, reason} and `window_close`, both answered on the main
// loop, where the window lives.
std::vector<CommandRow> window_commands(std::shared_ptr<WindowControl> control);

}  // namespace mb
