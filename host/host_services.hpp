#pragma once
// What the host's plugins and commands need from the start-up: folders and the migration list.
#include <vector>

#include "db/migrations.hpp"
#include "framework/app_dirs.hpp"
#include "framework/plugin.hpp"

namespace mb {

struct HostServices {
  AppDirs dirs;
  std::vector<Migration> migrations;
};

// Registers dialog, fs, persisted-scope, opener and sql, in this order (those this build has).
void register_plugins(PluginRegistry& registry, const HostServices& services);

// Registers the bodies of the program's own commands with the command handler.
void register_program_commands(const HostServices& services);

}  // namespace mb
