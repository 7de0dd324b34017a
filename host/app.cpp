#include "app.hpp"

#include "build_settings.hpp"
#include <cstring>
#include <iostream>

#include "framework/commands/context.hpp"
#include "framework/commands/invoke.hpp"
#include "framework/platform/single_instance.hpp"
#include "framework/platform/window.hpp"
#include "host_services.hpp"
#include "framework/platform/dialogs.hpp"

namespace mb {

namespace {
// The flag WebDriver passes when it starts the program; nothing else turns automation on.
constexpr const char* kAutomationFlag = "--automation";
}

int run(int argc, char** argv) {
  WindowOptions options;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], kAutomationFlag) == 0) options.automation = true;

  // Before any thread or web view process starts, so that all of them inherit it.
  keep_new_files_private();
  try {
    HostServices services{AppDirs::from_environment(MB_APP_ID), migration_list()};
    const auto instance = SingleInstance::claim(MB_APP_ID, services.dirs.roaming);
    if (instance->role() == SingleInstance::Role::already_running) {
      std::cerr << "Mirabou is already running: its window was brought to the front.\n";
      return 0;
    }
    if (instance->role() == SingleInstance::Role::not_ended) {
      std::cerr << "Another Mirabou still holds the data folder and has not ended; try again in a moment.\n";
      return 1;
    }
    options.instance = instance.get();
    // Only now that this program is the one running, and after the start-up recovery of an
    // interrupted restore (made with the sql rows), does the database open.
    services.database_opening = SqlOpening::at_start;
    services.dialogs = gtk_dialogs();
    options.scopes = services.scopes;
    options.control = services.window;
    options.app_id = MB_APP_ID;
    CommandRegistry commands;
    register_plugins(commands, services);
    register_program_commands(commands, services);
    AppContext ctx = build_context_on_thread();
    Invoker invoker(commands);
    try {
      return run_window(ctx, services.dirs, invoker, options);
    } catch (const std::exception& e) {
      std::cerr << "error while running the application: " << e.what() << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace mb
