/*
 * Checks which paths the program's file commands and photo route may reach, which plugin commands
 * the main window is granted, and how download names are made. The Scopes fixture builds a
 * throwaway folder tree on disk, fills a FileScopes with the default scopes and then the persisted
 * ones, and its tests ask about raw path strings. Each raw path goes through normalize_path before
 * a scope sees it, so links and dot parts are settled before matching. The path and download tests
 * at the end work in temporary folders of their own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "framework/commands/capabilities.hpp"
#include "framework/web/download_names.hpp"
#include "framework/commands/scope.hpp"
#include "host_services.hpp"
#include "plugins/persisted_scope.hpp"

namespace mb {
namespace {

// A home folder with the app's data folders, user folders, and a few traps.
class Scopes : public ::testing::Test {
 protected:
  // The order matters: pictures() is derived from dirs.home, the links need their targets'
  // folders, and the scopes are set up only once the tree stands, because install_persisted_scope
  // works with the grants file in dirs.roaming.
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/mb-scope-XXXXXX";
    root = fs::path(mkdtemp(tmpl));
    dirs.home = root / "home";
    dirs.local = dirs.home / "data/app";
    dirs.roaming = dirs.home / "config/app";
    dirs.desktop = dirs.home / "Desktop";
    dirs.documents = dirs.home / "Documents";
    dirs.downloads = dirs.home / "Downloads";
    for (const auto& d : {dirs.local / "photos", dirs.home / "data/app-evil", dirs.local / "photos-evil", dirs.roaming,
                          dirs.desktop, dirs.documents, dirs.downloads, pictures() / "sub"})
      fs::create_directories(d);
    // The grants file starts out holding just "x", which is no valid JSON, so the fixture begins
    // without stored picks.
    for (const auto& f : {dirs.local / "photos/a.jpg", dirs.local / "photos-evil/x.jpg", dirs.local / "other.jpg",
                          pictures() / "p.jpg", pictures() / "sub/q.jpg", dirs.roaming / kPersistedScopeFile})
      std::ofstream(f) << "x";
    // These links have names inside allowed folders but targets outside them or on the denied
    // grants file, so a check of the spelled path alone would let them through.
    fs::create_directory_symlink(pictures(), dirs.local / "photos/escape");
    fs::create_symlink(pictures() / "p.jpg", dirs.local / "photos/leak.jpg");
    fs::create_symlink(dirs.roaming / kPersistedScopeFile, dirs.local / "grants-link");
    fs::create_directory_symlink("/etc", dirs.desktop / "etc-link");
    apply_default_scopes(scopes, dirs);
    install_persisted_scope(scopes, dirs);
  }
  // remove_all deletes symbolic links without following them, so etc-link goes away while /etc
  // stays untouched.
  void TearDown() override { fs::remove_all(root); }

  fs::path pictures() const { return dirs.home / "Pictures"; }
  // A path that cannot be normalised gives an empty optional and counts as refused, without the
  // scope being asked.
  bool fs_allows(const std::string& raw) const {
    auto n = normalize_path(raw);
    return n && scopes.fs.allows(*n);
  }
  bool asset_allows(const std::string& raw) const {
    auto n = normalize_path(raw);
    return n && scopes.assets.allows(*n);
  }

  fs::path root;
  AppDirs dirs;
  FileScopes scopes;
};

TEST_F(Scopes, FileCommandScope) {
  const std::string local = dirs.local.string(), roaming = dirs.roaming.string(), home = dirs.home.string();
  struct Case {
    std::string path;
    bool allowed;
  };
  // The traversal rows all end in the Pictures folder: local is home/data/app, so
  // local/../../Pictures/p.jpg climbs two levels to home and then enters Pictures. The row through
  // "missing" climbs three, as that part counts as a level even though no such folder exists. In
  // the last row the explicit length 4 keeps the NUL byte, which would otherwise end the string at
  // "/a".
  const Case cases[] = {
      // the fixed entries
      {local, true},
      {local + "/photos/a.jpg", true},
      {local + "/exports/1-Lea/not-yet-written.pdf", true},
      {roaming + "/mirabou.db", true},
      {dirs.desktop.string() + "/note.txt", true},
      {dirs.documents.string() + "/a/b/c.pdf", true},
      {dirs.downloads.string() + "/r.pdf", true},
      {dirs.desktop.string(), false},  // only what lies below the desktop
      {pictures().string() + "/p.jpg", false},
      {"/etc/passwd", false},
      // the grants file, however it is named
      {roaming + "/" + kPersistedScopeFile, false},
      {roaming + "/./" + kPersistedScopeFile, false},
      {roaming + "/x/../" + kPersistedScopeFile, false},
      {"//" + roaming.substr(1) + "//" + kPersistedScopeFile, false},
      {local + "/grants-link", false},
      // traversal and prefix tricks
      {local + "/../../Pictures/p.jpg", false},
      {local + "/photos/../../../Pictures/p.jpg", false},
      {local + "/missing/../../../Pictures/p.jpg", false},
      {home + "/data/app-evil/x", false},
      {local + "-evil/x", false},
      // links leading out of the scope
      {local + "/photos/escape/p.jpg", false},
      {local + "/photos/leak.jpg", false},
      {dirs.desktop.string() + "/etc-link/passwd", false},
      // repeated separators and dots are harmless
      {"/" + local + "//photos///./a.jpg", true},
      // not normalisable
      {"relative/path", false},
      {"", false},
      {local + std::string("/a\0b", 4), false},
  };
  for (const auto& c : cases) EXPECT_EQ(fs_allows(c.path), c.allowed) << c.path;
}

// The photo route is narrower than the file commands: other.jpg lies in local, yet only what is
// below photos is served, and the photos folder itself is not.
TEST_F(Scopes, PhotoRouteScope) {
  const std::string local = dirs.local.string();
  struct Case {
    std::string path;
    bool allowed;
  };
  const Case cases[] = {
      {local + "/photos/a.jpg", true},
      {local + "/photos/../photos/a.jpg", true},
      {local + "/photos", false},
      {local + "/photos-evil/x.jpg", false},
      {local + "/other.jpg", false},
      {local + "/photos/leak.jpg", false},
      {local + "/photos/escape/p.jpg", false},
      {dirs.roaming.string() + "/" + kPersistedScopeFile, false},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_allows(c.path), c.allowed) << c.path;
}

TEST_F(Scopes, PicksReachBothScopesAndFoldersReachAsFarAsAsked) {
  // Picks are made from normalised paths because the scopes compare against normalised ones; if
  // the temporary folder were reached through a link, the raw spelling would not match.
  const fs::path pics = *normalize_path(pictures().string());
  scopes.add_picks(folder_pick(pics, false));
  EXPECT_TRUE(fs_allows(pics.string()));
  EXPECT_TRUE(fs_allows((pics / "p.jpg").string()));
  EXPECT_TRUE(asset_allows((pics / "p.jpg").string()));
  EXPECT_FALSE(fs_allows((pics / "sub/q.jpg").string()));
  EXPECT_FALSE(fs_allows((dirs.home / "Pictures-old/p.jpg").string()));

  // The second pick of the same folder widens the first: sub/q.jpg was refused with false and is
  // reached with true.
  scopes.add_picks(folder_pick(pics, true));
  EXPECT_TRUE(fs_allows((pics / "sub/q.jpg").string()));

  // The file need not exist yet, as with a save target. A file pick covers that exact path, so a
  // longer name with the same beginning stays refused.
  const fs::path saved = dirs.home / "backup.zip";
  scopes.add_picks(file_pick(*normalize_path(saved.string())));
  EXPECT_TRUE(fs_allows(saved.string()));
  EXPECT_FALSE(fs_allows((dirs.home / "backup.zip.bak").string()));
}

TEST_F(Scopes, PicksSurviveARestartAndTheGrantsFileStaysDenied) {
  const fs::path pics = *normalize_path(pictures().string());
  scopes.add_picks(folder_pick(pics, true));

  // The first FileScopes is still alive here, so the pick must have reached the disk during
  // add_picks and not on destruction.
  FileScopes next;  // the next start, on the same folders
  apply_default_scopes(next, dirs);
  install_persisted_scope(next, dirs);
  auto allows = [&](const fs::path& p) { return next.fs.allows(*normalize_path(p.string())); };
  EXPECT_TRUE(allows(pics / "sub/q.jpg"));
  EXPECT_TRUE(next.assets.allows(*normalize_path((pics / "p.jpg").string())));
  EXPECT_FALSE(allows(dirs.roaming / kPersistedScopeFile));
  // Even a pick of the folder holding it does not open the grants file.
  next.add_picks(folder_pick(*normalize_path(dirs.roaming.string()), true));
  EXPECT_FALSE(allows(dirs.roaming / kPersistedScopeFile));
  EXPECT_TRUE(next.fs.denies_within(*normalize_path(dirs.roaming.string())));
}

TEST_F(Scopes, AnUnreadableGrantsFileGrantsNothing) {
  // The JSON breaks off in the middle of an entry for "/", so a reader that kept what it had
  // parsed so far would open the whole disk. The temporary stream closes at the end of the
  // statement, which puts the text on disk before it is read back.
  std::ofstream(dirs.roaming / kPersistedScopeFile) << "{\"version\":1,\"entries\":[{\"path\":\"/\",\"reach\":";
  FileScopes next;
  apply_default_scopes(next, dirs);
  install_persisted_scope(next, dirs);
  EXPECT_TRUE(next.picks().empty());
  // This text is well-formed, but each entry breaks one rule: a relative path, a path with a
  // dot-dot part, and an unknown reach. Each is dropped.
  std::ofstream(dirs.roaming / kPersistedScopeFile)
      << R"({"version":1,"entries":[{"path":"relative","reach":"below"},{"path":"/a/../etc","reach":"below"},)"
      << R"({"path":"/x","reach":"everything"}]})";
  FileScopes again;
  install_persisted_scope(again, dirs);
  EXPECT_TRUE(again.picks().empty());
}

TEST(NormalizePath, FollowsLinksTheWayTheSystemDoes) {
  char tmpl[] = "/tmp/mb-norm-XXXXXX";
  // The root is normalised first because the expectations below are built from it and compared as
  // whole paths.
  const fs::path root = *normalize_path(mkdtemp(tmpl));
  fs::create_directories(root / "x/y");
  fs::create_directory_symlink(root / "x/y", root / "lnk");
  // The two links point at each other, so resolving either never ends at a real file and
  // normalize_path must give up with nullopt.
  fs::create_symlink("loop-b", root / "loop-a");
  fs::create_symlink("loop-a", root / "loop-b");
  EXPECT_EQ(normalize_path("/a/./b//c/../d"), fs::path("/a/b/d"));
  // Going up from the root stays at the root.
  EXPECT_EQ(normalize_path("/../.."), fs::path("/"));
  // "lnk/.." is the parent of the link's target, not the folder holding the link.
  EXPECT_EQ(normalize_path((root / "lnk/..").string()), root / "x");
  EXPECT_EQ(normalize_path((root / "lnk/new.txt").string()), root / "x/y/new.txt");
  // Keep leaves a link in the last position unresolved, so the result names the link itself and
  // not x/y.
  EXPECT_EQ(normalize_path((root / "lnk").string(), LastLink::Keep), root / "lnk");
  EXPECT_EQ(normalize_path((root / "loop-a/f").string()), std::nullopt);
  fs::remove_all(root);
}

// The grants are those of the rows registered at start-up, the program's own commands included.
TEST_F(Scopes, GrantTableAndRefusalTexts) {
  HostServices services;
  services.dirs = dirs;
  CommandRegistry registry;
  register_plugins(registry, services);
  register_program_commands(registry, services);
  // The mb:: prefix is needed because the lambda's own name hides the function inside its
  // initialiser.
  const auto is_granted = [&](std::string_view command, std::string_view window) {
    return mb::is_granted(registry, command, window);
  };
  std::map<std::string, int> per_plugin;
  for (const auto& g : grant_table(registry)) {
    EXPECT_EQ(g.window, "main");
    // The plugin name sits between the seven characters of "plugin:" and the bar: in
    // "plugin:path|join" the bar is at 11, so four characters from 7 give "path".
    const auto bar = g.command.find('|');
    per_plugin[g.command.substr(7, bar - 7)] += 1;
  }
  // fs open, write, read_text_file_lines and read_text_file_lines_next have no body, so no grant.
  EXPECT_EQ(per_plugin, (std::map<std::string, int>{{"sql", 9}, {"fs", 8}, {"dialog", 3}, {"opener", 3}, {"path", 2}}));
  EXPECT_TRUE(is_granted("plugin:path|join", "main"));
  EXPECT_TRUE(is_granted("plugin:path|resolve_directory", "main"));
  for (const char* refused : {"plugin:fs|rename", "plugin:fs|stat", "plugin:path|resolve", "plugin:persisted-scope|x"})
    EXPECT_FALSE(is_granted(refused, "main")) << refused;
  // A grant belongs to a window as well as a command, so read_file is refused to a window other
  // than main.
  EXPECT_FALSE(is_granted("plugin:fs|read_file", "other"));
  EXPECT_EQ(not_allowed_text("plugin:fs|stat"), "Command plugin:fs|stat not allowed by ACL");
}

TEST(DownloadNames, SuggestedNamesBecomeFreePlainNames) {
  char tmpl[] = "/tmp/mb-dl-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  EXPECT_EQ(unique_download_path(dir, "planning-2026-05-01.pdf"), dir / "planning-2026-05-01.pdf");
  // Each suggested name is occupied before asking again, so the number before the extension moves
  // from none to (1) to (2).
  std::ofstream(dir / "planning-2026-05-01.pdf") << "x";
  EXPECT_EQ(unique_download_path(dir, "planning-2026-05-01.pdf"), dir / "planning-2026-05-01 (1).pdf");
  std::ofstream(dir / "planning-2026-05-01 (1).pdf") << "x";
  EXPECT_EQ(unique_download_path(dir, "planning-2026-05-01.pdf"), dir / "planning-2026-05-01 (2).pdf");
  // The link's target does not exist, so a plain existence check would call the name free, and
  // writing there would create the target instead. The name has to count as taken.
  fs::create_symlink(dir / "gone", dir / "dangling.pdf");
  EXPECT_EQ(unique_download_path(dir, "dangling.pdf"), dir / "dangling (1).pdf");

  // Only the part after the last slash or backslash is kept, leading dots and control characters
  // are dropped, and "download" stands in when nothing is left.
  const std::pair<const char*, const char*> names[] = {
      {"../../.config/autostart/x.desktop", "x.desktop"},
      {"..\\..\\evil.pdf", "evil.pdf"},
      {".bashrc", "bashrc"},
      {"a\nb.pdf", "ab.pdf"},
      {"", "download"},
      {"..", "download"},
      {"/", "download"},
  };
  for (const auto& [in, out] : names) EXPECT_EQ(safe_download_name(in), out) << in;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mb
