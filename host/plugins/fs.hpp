#pragma once
// The `fs` plugin: file commands on absolute paths inside the file scope.
//
// Arguments and answers (bytes travel as standard Base64 text, since answers are JSON):
//   exists {path} → boolean
//   mkdir {path, options?: {recursive?}} → null
//   read_dir {path} → [{name, isDirectory, isFile, isSymlink}]
//   read_file {path} → Base64 text of the file's bytes
//   read_text_file {path} → the file's text (UTF-8)
//   write_file {path, data: Base64 text, options?: {append?, create? (default true)}} → null
//   remove {path, options?: {recursive?}} → null
//   copy_file {fromPath, toPath} → null (replaces an existing target)
// A path outside the scope is refused with "forbidden path: " and (an excerpt of) the path as given.
#include <filesystem>
#include <functional>
#include <memory>

#include "framework/commands/command_registry.hpp"
#include "framework/commands/scope.hpp"

namespace mb {

// The rows of the commands above, granted to the window "main".
std::vector<CommandRow> fs_commands(std::shared_ptr<FileScopes> scopes);

std::string forbidden_path_text(std::string_view path);

}  // namespace mb
