#pragma once
// The `path` plugin: the folders the interface builds its paths from, and joining.
//   resolve_directory {directory: "appLocalData" | "appData" | "desktop" | "document" | "download"
//                      | "home"} → the absolute folder path
//   join {paths: [text, …]} → the parts joined by "/" and normalised ("." and ".." resolved)
#include <memory>
#include <string>
#include <vector>

#include "framework/platform/app_dirs.hpp"
#include "framework/commands/command_registry.hpp"

namespace mb {

// The two rows above, granted to the window "main".
std::vector<CommandRow> path_commands(const AppDirs& dirs);

std::string join_paths(const std::vector<std::string>& parts);

}  // namespace mb
