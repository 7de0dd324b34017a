/*
 * Asks GLib for the user's folders, puts the app id under the three XDG base directories, and
 * closes folders to other users through explicit modes and a process-wide umask.
 */
#include "framework/platform/app_dirs.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

namespace mb {

namespace {
// GLib returns null for a folder the user's configuration doesn't define, and a path can't be
// built from null.
std::filesystem::path special_or(GUserDirectory which, const std::filesystem::path& fallback) {
  const char* dir = g_get_user_special_dir(which);
  return dir ? std::filesystem::path(dir) : fallback;
}
}  // namespace

AppDirs AppDirs::from_environment(const std::string& app_id) {
  // GLib caches the XDG values; a test process that changes them must reload first.
  g_reload_user_special_dirs_cache();
  AppDirs d;
  d.home = g_get_home_dir();
  d.roaming = std::filesystem::path(g_get_user_config_dir()) / app_id;
  d.local = std::filesystem::path(g_get_user_data_dir()) / app_id;
  d.cache = std::filesystem::path(g_get_user_cache_dir()) / app_id;
  // The home folder has to be set by now, since these three fallbacks are built from it.
  d.desktop = special_or(G_USER_DIRECTORY_DESKTOP, d.home / "Desktop");
  d.documents = special_or(G_USER_DIRECTORY_DOCUMENTS, d.home / "Documents");
  d.downloads = special_or(G_USER_DIRECTORY_DOWNLOAD, d.home / "Downloads");
  return d;
}

void make_private_folders(const AppDirs& dirs) {
  for (const auto& folder : {dirs.roaming, dirs.local, dirs.cache}) {
    if (folder.empty()) continue;
    g_mkdir_with_parents(folder.c_str(), 0700);
    // The mkdir mode applies only to folders it creates, so one that already existed needs the
    // chmod.
    g_chmod(folder.c_str(), 0700);
  }
}

void keep_new_files_private() { ::umask(077); }

}  // namespace mb
