#pragma once
// The `path` plugin: the folders the interface builds its paths from, and joining.
//   resolve_directory {directory: "appLocalData" | "appData" | "desktop" | "document" | "download"
//                      | "home"} → the absolute folder path
//   join {paths: [text, …]} → the parts joined by "/" and normalised ("." and ".." resolved)
#include <memory>
#include <string>
#include <vector>

#include "framework/app_dirs.hpp"
#include "framework/plugin.hpp"

namespace mb {

std::unique_ptr<Plugin> make_path_plugin(const AppDirs& dirs);

std::string join_paths(const std::vector<std::string>& parts);

}  // namespace mb
