#pragma once
// Everything about the application that is fixed at build time.
#include <string>
#include <vector>

#include "build_settings.hpp"

namespace mb {

// package.json's "version", read by CMake.
inline constexpr const char* kAppVersion = MB_APP_VERSION;

struct WindowConfig {
  int width = 1440, height = 900;
  int min_width = 1024, min_height = 720;
  bool resizable = true;
};

struct AppContext {
  // The program's name as the user sees it: the window's title, and what automation reports.
  std::string product_name = "Mirabou";
  std::string version = kAppVersion;
  // Origin of the maker's web site (update manifest and download page); a build setting.
  std::string maker_origin = MB_MAKER_ORIGIN;
  WindowConfig window;
  std::string security_policy;
};

AppContext generated_context();

// Builds the context on a thread of its own with an 8 MiB stack and waits for it.
// Throws std::runtime_error with the fatal start-up text on failure.
AppContext build_context_on_thread();

}  // namespace mb
