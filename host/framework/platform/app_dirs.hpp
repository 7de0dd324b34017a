#pragma once
// The program's folders, from the XDG base directories (tests point them at temporary folders).
#include <filesystem>
#include <string>

namespace mb {

struct AppDirs {
  std::filesystem::path roaming;   // $XDG_CONFIG_HOME/<app id>: database, persisted grants
  std::filesystem::path local;     // $XDG_DATA_HOME/<app id>: photos, exports, backups
  std::filesystem::path cache;     // $XDG_CACHE_HOME/<app id>: the web view's cache
  std::filesystem::path desktop;
  std::filesystem::path documents;
  std::filesystem::path downloads;
  std::filesystem::path home;

  // Reads the environment at the time of the call.
  static AppDirs from_environment(const std::string& app_id);
};

// Creates the roaming, local and cache folders readable by the user alone (they hold children's
// data); folders an older build left open to others are closed. Failures are left to the first use.
void make_private_folders(const AppDirs& dirs);

// Every folder and file made from now on by this process and the ones it starts (the web view's
// processes among them) is the user's alone: 0700 and 0600 whatever mode their maker asks for.
void keep_new_files_private();

}  // namespace mb
