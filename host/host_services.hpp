#pragma once
// What the host's plugins and commands need from the start-up: folders and the migration list.
#include <memory>
#include <vector>

#include "db/migrations.hpp"
#include "framework/app_dirs.hpp"
#include "framework/plugin.hpp"
#include "framework/scope.hpp"

namespace mb {

class DialogBackend;
class OpenerBackend;

struct HostServices {
  AppDirs dirs;
  std::vector<Migration> migrations;
  // The platform side of the dialog and opener plugins. The window installs GTK's dialogs, the test
  // bridge its scripted and recording ones; left empty, dialogs fail and the opener uses GIO.
  std::shared_ptr<DialogBackend> dialogs = nullptr;
  std::shared_ptr<OpenerBackend> opener = nullptr;
  // File-access scopes of the fs and opener plugins and of the photo route; set up by register_plugins.
  std::shared_ptr<FileScopes> scopes = std::make_shared<FileScopes>();
};

// Registers path, then dialog, fs, persisted-scope, opener and sql, in this order (those this build has).
void register_plugins(PluginRegistry& registry, const HostServices& services);

// Registers the bodies of the program's own commands with the command handler.
void register_program_commands(const HostServices& services);

}  // namespace mb
