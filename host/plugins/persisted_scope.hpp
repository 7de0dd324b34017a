#pragma once
// Keeps the files and folders the user picked in the dialogs across runs, in ".persisted-scope"
// in the roaming app-data folder. The file itself stays out of reach of the file commands: were it
// writable, the page could widen its own access at the next start.
#include "framework/platform/app_dirs.hpp"
#include "framework/commands/scope.hpp"

namespace mb {

inline constexpr const char* kPersistedScopeFile = ".persisted-scope";

// Denies the file to both scopes, restores the saved picks, then saves every later pick.
void install_persisted_scope(FileScopes& scopes, const AppDirs& dirs);

}  // namespace mb
