#pragma once
// The main window: a GTK window holding the WebKit view that shows the embedded interface.
#include "framework/platform/app_dirs.hpp"
#include "framework/commands/context.hpp"
#include "framework/commands/invoke.hpp"
#include "framework/commands/scope.hpp"
#include "framework/platform/single_instance.hpp"
#include "framework/commands/window_control.hpp"

namespace mb {

struct WindowOptions {
  // Set only by the command-line flag that WebDriver passes; a normal start never allows automation.
  bool automation = false;
  // The scopes behind the photo route; without them the route serves nothing.
  std::shared_ptr<FileScopes> scopes;
  // Told how to bring the window to the front when a second start asks for it.
  SingleInstance* instance = nullptr;
  // What the page tells the window (unsaved work, a close she confirmed).
  std::shared_ptr<WindowControl> control;
  // The name the desktop's session manager knows the program by.
  std::string app_id;
};

// Creates the window "main" and runs the event loop until it is closed. Returns the exit code.
int run_window(const AppContext& ctx, const AppDirs& dirs, const Invoker& invoker, const WindowOptions& options);

}  // namespace mb
