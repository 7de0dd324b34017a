/*
 * Sends commands by name to the real plugins, as the page would, and compares each answer, its
 * text and the files left on disk with what is expected. SetUp builds a temporary home and start()
 * registers the plugins on it; call() then dispatches one command and runs the GLib main context
 * until the reply comes back as an Outcome. Dialogs and the system opener are fakes shared with
 * the test, which sets their next answer or reads what reached them. A second start() stands for
 * the next run of the program: memory is fresh, the folders are the same. A few plain tests check
 * helper functions directly, without the fixture.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include <fstream>

#include "framework/commands/invoke.hpp"
#include "framework/platform/regular_file.hpp"
#include "host_services.hpp"
#include "plugins/dialog.hpp"
#include "plugins/opener.hpp"
#include "plugins/persisted_scope.hpp"

namespace mb {
namespace {

// What one call came back with: a reply fills `value`, a failure fills `error` and `kind`.
struct Outcome {
  std::optional<json> value;
  std::optional<std::string> error;  // the failure's detail
  std::string kind;                  // and its kind's name
  // Lets a test compare the failure text in one step. A call that succeeded against expectation
  // gives "<answered …>" with its value, which matches no expected failure and shows in the test
  // output what was answered instead.
  std::string text() const { return error ? *error : "<answered " + value.value_or(json()).dump() + ">"; }
};

// Answers inside the call itself, so no window is needed. The second argument of `done` stays
// empty, meaning no error; a cancelled dialog is an empty first argument.
class FakeDialogs : public DialogBackend {
 public:
  // Empty means the user cancelled; a test sets it before the call it is meant for, and it stays
  // in force until it is set again.
  std::optional<std::vector<std::string>> next_pick;
  std::optional<std::string> next_save;
  void open(const OpenDialogRequest&, Picked done) override { done(next_pick, std::nullopt); }
  void save(const SaveDialogRequest&, Saved done) override { done(next_save, std::nullopt); }
  // Says yes only to a message with a lone Ok button; any other set of buttons is answered as
  // declined, which is how the OkCancel case gets "Cancel".
  void message(const MessageRequest& r, Answered done) override { done(r.buttons == MessageButtons::Ok, std::nullopt); }
};

// Opens nothing: it notes each request as a word and its target, in order of arrival, and reports
// success. A request refused by the plugin leaves no entry, so the list proves what was let
// through.
class RecordingOpener : public OpenerBackend {
 public:
  std::vector<std::string> calls;
  void open_url(const std::string& url, Done done) override { calls.push_back("url " + url), done(std::nullopt); }
  void open_path(const fs::path& p, Done done) override { calls.push_back("path " + p.string()), done(std::nullopt); }
  // Notes the first path alone and needs at least one, since front() of an empty list is
  // undefined.
  void reveal(const std::vector<fs::path>& ps, Done done) override {
    calls.push_back("reveal " + ps.front().string()), done(std::nullopt);
  }
};

// The real plugins, registered as at start-up, on fresh folders.
class Plugins : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/mb-plugins-XXXXXX";
    // Expected texts below are built from this path and compared character by character, so it is
    // kept in normalised form from the start.
    home = *normalize_path(mkdtemp(tmpl));
    services.dirs.home = home;
    services.dirs.local = home / "data/app";
    services.dirs.roaming = home / "config/app";
    services.dirs.desktop = home / "Desktop";
    services.dirs.documents = home / "Documents";
    services.dirs.downloads = home / "Downloads";
    // Desktop and Documents are named but not created. Pictures is created without being one of
    // the service folders, so it serves as a place outside the scope until a dialog grants it.
    for (const auto& d : {services.dirs.local, services.dirs.roaming, services.dirs.downloads, home / "Pictures"})
      fs::create_directories(d);
    std::ofstream(home / "Pictures/p.txt") << "picture";
    // The fakes must be in `services` before start(), which hands `services` to the plugins.
    services.dialogs = dialogs;
    services.opener = opener;
    start();
  }
  void TearDown() override { fs::remove_all(home); }

  // Drops the old registry and the scopes held in memory. A grant that still works after a second
  // start() can therefore only have been read back from disk. The new scopes are set before
  // registration, which receives them through `services`.
  void start() {
    registry = std::make_unique<CommandRegistry>();
    services.scopes = std::make_shared<FileScopes>();
    register_plugins(*registry, services);
  }

  // Dispatches one command and waits for its answer, so tests read as if commands were
  // synchronous. Commands may finish on the main context, which nobody else runs here; the loop
  // below has to turn it.
  Outcome call(const std::string& name, json args) {
    Invoker invoker(*registry);
    // Shared with the reply callbacks, not held on the stack by reference: a reply that comes
    // after the deadline still writes to live memory.
    auto out = std::make_shared<Outcome>();
    // A count and not a flag, so that a command replying twice before the check shows up as 2.
    auto answered = std::make_shared<int>(0);
    Call c;
    c.name = name;
    c.args = std::move(args);
    c.reply = ReplyOnce([out, answered](json v) { out->value = std::move(v), ++*answered; },
                        [out, answered](Failure f) {
                          out->kind = kind_name(f.kind);
                          out->error = std::move(f.detail), ++*answered;
                        });
    invoker.dispatch(std::move(c));
    // The time is in microseconds, so this allows 60 seconds. The iterations do not block (FALSE),
    // otherwise a command that never answers would hold the loop inside GLib and the deadline
    // would not be looked at.
    const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (*answered == 0 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(*answered, 1) << name << " must be answered exactly once";
    return *out;
  }

  std::string local(const std::string& rel) const { return (services.dirs.local / rel).string(); }

  fs::path home;
  HostServices services;
  // The test keeps its own handle on the very objects given to `services`, and they outlive a
  // restart through start().
  std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  std::unique_ptr<CommandRegistry> registry;
};

TEST_F(Plugins, FileCommandsRoundTrip) {
  const std::string dir = local("exports/1-Lea");
  // The parent "exports" does not exist yet, so a plain mkdir fails and only the recursive one
  // succeeds. Here and below, rfind(text, 0) == 0 means "starts with text", as the rest of the
  // message comes from the system.
  EXPECT_EQ(call("plugin:fs|mkdir", {{"path", dir}}).text().rfind("failed to create directory at path: " + dir, 0), 0u);
  EXPECT_FALSE(call("plugin:fs|mkdir", {{"path", dir}, {"options", {{"recursive", true}}}}).error);
  EXPECT_NE(call("plugin:fs|mkdir", {{"path", dir}}).text().find("File exists"), std::string::npos);

  const std::string pdf = dir + "/compte-rendu-jour-2026-05-01.pdf";
  // "%PDF\x00\xff" — bytes that are not text survive the trip.
  EXPECT_FALSE(call("plugin:fs|write_file", {{"path", pdf}, {"data", "JVBERgD/"}}).error);
  EXPECT_EQ(call("plugin:fs|read_file", {{"path", pdf}}).value, json("JVBERgD/"));
  // The first six bytes make eight Base64 characters without padding, so appending one byte simply
  // adds its own group: "JVBERgD/" and "AA==" read back as "JVBERgD/AA==".
  EXPECT_FALSE(call("plugin:fs|write_file", {{"path", pdf}, {"data", "AA=="}, {"options", {{"append", true}}}}).error);
  EXPECT_EQ(call("plugin:fs|read_file", {{"path", pdf}}).value, json("JVBERgD/AA=="));
  EXPECT_EQ(call("plugin:fs|write_file", {{"path", pdf}, {"data", "not base64!"}}).text(),
            "invalid args `data` for command `write_file`: expected Base64 text");

  EXPECT_FALSE(call("plugin:fs|copy_file", {{"fromPath", pdf}, {"toPath", local("copy.pdf")}}).error);
  EXPECT_EQ(call("plugin:fs|exists", {{"path", local("copy.pdf")}}).value, json(true));
  EXPECT_EQ(call("plugin:fs|read_dir", {{"path", dir}}).value,
            (json{{{"isDirectory", false}, {"isFile", true}, {"isSymlink", false}, {"name", "compte-rendu-jour-2026-05-01.pdf"}}}));

  // The folder still holds the PDF, so removal without "recursive" must fail and leave the tree
  // for the next call.
  EXPECT_NE(call("plugin:fs|remove", {{"path", local("exports")}}).text().find("failed to remove"), std::string::npos);
  EXPECT_FALSE(call("plugin:fs|remove", {{"path", local("exports")}, {"options", {{"recursive", true}}}}).error);
  // A missing file within the scope is an ordinary answer, false, and not a failure.
  EXPECT_EQ(call("plugin:fs|exists", {{"path", pdf}}).value, json(false));
  // The handle-based commands have no body here, so no grant either.
  EXPECT_EQ(call("plugin:fs|open", {{"path", local("copy.pdf")}}).text(), "Command plugin:fs|open not allowed by ACL");
}

// Keeps the permission bits and drops the file type that st_mode also carries, so the result
// compares directly with values like 0600. It follows links; if stat fails, the failure is
// recorded and 0 is returned.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// A write that fails half-way (here: the file size limit, as a full disk would) leaves the old
// file as it was and no temporary file behind.
TEST_F(Plugins, AFailedWriteLeavesTheOldFile) {
  const std::string pdf = local("report.pdf");
  ASSERT_FALSE(call("plugin:fs|write_file", {{"path", pdf}, {"data", "b2xk"}}).error);  // "old"
  // 24,576 bytes against a limit of 8,192: the write starts well and breaks off after the first
  // third.
  const std::string big(3 * 8192, 'n');
  g_autofree gchar* big64 = g_base64_encode(reinterpret_cast<const guchar*>(big.data()), big.size());
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal kills the process when the limit is passed. Ignored, it lets write()
  // fail with EFBIG, the "File too large" expected below.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered; the hard one stays, so the process may raise it again
  // afterwards without privileges.
  small.rlim_cur = 8192;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const Outcome failed = call("plugin:fs|write_file", {{"path", pdf}, {"data", big64}});
  // Limit and handler hold for the whole process, so they are put back before anything is checked:
  // the later writes, and any output to a file, need the normal limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(failed.text(), "failed to write file at path: " + pdf + " with error: File too large");
  EXPECT_EQ(call("plugin:fs|read_file", {{"path", pdf}}).value, json("b2xk"));
  // A copy over it that cannot be written whole leaves it as well.
  ASSERT_FALSE(call("plugin:fs|write_file", {{"path", local("big.pdf")}, {"data", big64}}).error);
  // Lowered only now, since big.pdf itself had to be written whole first.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  signal(SIGXFSZ, SIG_IGN);
  const Outcome copied = call("plugin:fs|copy_file", {{"fromPath", local("big.pdf")}, {"toPath", pdf}});
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  // The message names the target, the side that failed, and not the source.
  EXPECT_EQ(copied.text(), "failed to write file at path: " + pdf + " with error: File too large");
  EXPECT_EQ(call("plugin:fs|read_file", {{"path", pdf}}).value, json("b2xk"));
  ASSERT_FALSE(call("plugin:fs|remove", {{"path", local("big.pdf")}}).error);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(services.dirs.local)) names.push_back(e.path().filename());
  // A directory iterator gives no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  // "tmp" is the program's own, made at start; nothing is left in it either.
  EXPECT_EQ(names, (std::vector<std::string>{"report.pdf", "tmp"}));
  EXPECT_TRUE(fs::is_empty(services.dirs.local / "tmp"));

  // Without "create", a missing file stays missing.
  EXPECT_EQ(call("plugin:fs|write_file", {{"path", local("none.pdf")}, {"data", "AA=="}, {"options", {{"create", false}}}})
                .text(),
            "failed to open file at path: " + local("none.pdf") + " with error: No such file or directory");
  EXPECT_FALSE(fs::exists(local("none.pdf")));
}

// The data folders and what the program writes in them are the user's alone; a file the user made
// readable to others keeps its mode when it is replaced.
TEST_F(Plugins, DataFoldersAndNewFilesArePrivate) {
  // SetUp creates these folders with whatever mode the umask leaves; start() has run since then,
  // and they must be closed to others by now.
  EXPECT_EQ(mode_of(services.dirs.roaming), 0700u);
  EXPECT_EQ(mode_of(services.dirs.local), 0700u);
  const std::string photo = local("photos/0f8fad5b-d9cb-469f-a165-70867728950e.jpg");
  ASSERT_FALSE(call("plugin:fs|mkdir", {{"path", local("photos")}}).error);
  ASSERT_FALSE(call("plugin:fs|write_file", {{"path", photo}, {"data", "/9j/"}}).error);
  EXPECT_EQ(mode_of(photo), 0600u);
  // Opened by hand between two writes to the same path: the first write had to create the file as
  // 0600, the second has to carry 0644 over to the replacement.
  ASSERT_EQ(::chmod(photo.c_str(), 0644), 0);
  ASSERT_FALSE(call("plugin:fs|write_file", {{"path", photo}, {"data", "/9j/4A=="}}).error);
  EXPECT_EQ(mode_of(photo), 0644u);
  // A copy of that file is a new file: private, whatever its source's mode.
  ASSERT_FALSE(call("plugin:fs|copy_file", {{"fromPath", photo}, {"toPath", local("copy.jpg")}}).error);
  EXPECT_EQ(mode_of(local("copy.jpg")), 0600u);
  // An older build's open folder is closed at the next start.
  ASSERT_EQ(::chmod(services.dirs.local.c_str(), 0755), 0);
  start();
  EXPECT_EQ(mode_of(services.dirs.local), 0700u);
}

// The scope is checked on both ends of a copy, and even "exists" is refused outside it, so the
// page cannot find out which files are there.
TEST_F(Plugins, FileCommandsRefuseWhatTheScopeDoesNot) {
  const std::string picture = (home / "Pictures/p.txt").string();
  // The file that holds the persisted grants. It lies inside the roaming folder, which is
  // otherwise open to the page; writing it would let the page grant itself any path.
  const std::string grants = (services.dirs.roaming / kPersistedScopeFile).string();
  for (const auto& [name, args] : std::vector<std::pair<std::string, json>>{
           {"plugin:fs|read_file", {{"path", picture}}},
           {"plugin:fs|exists", {{"path", picture}}},
           {"plugin:fs|write_file", {{"path", grants}, {"data", "e30="}}},
           {"plugin:fs|copy_file", {{"fromPath", picture}, {"toPath", local("p.txt")}}},
       })
    EXPECT_EQ(call(name, args).text().rfind("forbidden path: ", 0), 0u) << name;
  EXPECT_EQ(call("plugin:fs|read_file", {{"path", picture}}).text(), "forbidden path: " + picture);
  // The source is within the scope but does not exist. The answer is still about the target, so
  // the scope refusal comes ahead of any trouble with reading the source.
  EXPECT_EQ(call("plugin:fs|copy_file", {{"fromPath", local("x")}, {"toPath", grants}}).text(), "forbidden path: " + grants);
  // Removing the roaming folder would take the grants file with it.
  EXPECT_EQ(call("plugin:fs|remove", {{"path", services.dirs.roaming.string()}, {"options", {{"recursive", true}}}}).text(),
            "forbidden path: " + services.dirs.roaming.string());
}

// The live database is read (the daily copy checks it exists) but only the host changes it; the
// files of a restore in progress are out of the page's reach altogether.
TEST_F(Plugins, FileCommandsLeaveTheDatabaseAndTheRestoreToTheHost) {
  const fs::path roaming = services.dirs.roaming, local_dir = services.dirs.local;
  fs::create_directories(roaming);
  fs::create_directories(local_dir / ".restore-work");
  // Written directly, past the commands, because the commands are expected to refuse these very
  // paths.
  for (const fs::path& f : {roaming / "mirabou.db", roaming / "mirabou.db-wal", local_dir / ".restore-work/mirabou.db"})
    std::ofstream(f) << "live";
  const std::string db = (roaming / "mirabou.db").string();
  EXPECT_EQ(call("plugin:fs|exists", {{"path", db}}).value, json(true));
  EXPECT_EQ(call("plugin:fs|read_file", {{"path", db}}).value, json("bGl2ZQ=="));
  // Several of these files were never created, such as the journal, the marker and the previous
  // photos: the refusal depends on the path, not on the file being there. The last entry is the
  // parent folder, whose recursive removal would take the restore's files with it.
  const std::vector<std::pair<std::string, json>> refused = {
      {"plugin:fs|write_file", {{"path", db}, {"data", "e30="}}},
      {"plugin:fs|write_file", {{"path", (roaming / "mirabou.db-journal").string()}, {"data", "e30="}}},
      {"plugin:fs|remove", {{"path", (roaming / "mirabou.db-wal").string()}}},
      {"plugin:fs|copy_file", {{"fromPath", local("a.txt")}, {"toPath", db}}},
      {"plugin:fs|write_file", {{"path", (roaming / ".mirabou-restore.marker").string()}, {"data", "e30="}}},
      {"plugin:fs|write_file", {{"path", (local_dir / ".restore-work/mirabou.db").string()}, {"data", "e30="}}},
      {"plugin:fs|read_file", {{"path", (local_dir / ".restore-work/mirabou.db").string()}}},
      {"plugin:fs|remove", {{"path", (local_dir / ".photos-previous").string()}, {"options", {{"recursive", true}}}}},
      {"plugin:fs|remove", {{"path", local_dir.string()}, {"options", {{"recursive", true}}}}},
  };
  for (const auto& [name, args] : refused)
    EXPECT_EQ(call(name, args).text().rfind("forbidden path: ", 0), 0u) << name << " " << args.dump();
  EXPECT_EQ(call("plugin:fs|read_file", {{"path", db}}).value, json("bGl2ZQ==")) << "unchanged";
  // The staging the interface fills stays its own.
  EXPECT_FALSE(call("plugin:fs|mkdir", {{"path", local("restore-staging/photos")}, {"options", {{"recursive", true}}}}).error);
  // The same file name as the live database, yet allowed: it is the place that protects the file,
  // not the name alone.
  EXPECT_FALSE(call("plugin:fs|write_file", {{"path", local("restore-staging/mirabou.db")}, {"data", "e30="}}).error);
}

// A named pipe with no writer would hold a task thread for ever if it were opened for reading.
TEST_F(Plugins, ReadingAFileTakesOnlyARegularFile) {
  // The ".pdf" endings show that the type is taken from the file system and not from the name.
  ASSERT_EQ(mkfifo((services.dirs.local / "pipe.pdf").c_str(), 0600), 0);
  fs::create_directories(services.dirs.local / "folder.pdf");
  EXPECT_EQ(call("plugin:fs|read_file", {{"path", local("pipe.pdf")}}).text(),
            "failed to open file at path: " + local("pipe.pdf") + " with error: not a regular file");
  EXPECT_EQ(call("plugin:fs|read_text_file", {{"path", local("folder.pdf")}}).text(),
            "failed to open file at path: " + local("folder.pdf") + " with error: not a regular file");
  // A missing file keeps the system's own text, so it can be told apart from something that exists
  // but is not a regular file.
  EXPECT_EQ(call("plugin:fs|read_file", {{"path", local("none.pdf")}}).text(),
            "failed to open file at path: " + local("none.pdf") + " with error: No such file or directory");
}

TEST(RegularFile, ReadsUpToItsLimit) {
  char tmpl[] = "/tmp/mb-regular-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  std::ofstream(dir / "ten") << "0123456789";
  // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9.
  EXPECT_EQ(read_regular_file(dir / "ten", 10), "0123456789");
  // Caught by hand because the stage and the code are checked too. ADD_FAILURE throws nothing here
  // of type FileReadError, so a read that wrongly succeeds is reported and not swallowed by the
  // catch.
  try {
    read_regular_file(dir / "ten", 9);
    ADD_FAILURE() << "a file past the limit was read";
  } catch (const FileReadError& e) {
    EXPECT_EQ(e.stage(), FileReadError::Stage::Read);
    EXPECT_EQ(e.code(), EFBIG);
  }
  try {
    read_regular_file(dir, 10);
    ADD_FAILURE() << "a folder was read";
  } catch (const FileReadError& e) {
    EXPECT_TRUE(e.not_regular());
  }
  fs::remove_all(dir);
}

TEST_F(Plugins, RemovingALinkKeepsWhatItPointsTo) {
  std::ofstream(services.dirs.downloads / "kept.pdf") << "x";
  fs::create_symlink(services.dirs.downloads / "kept.pdf", services.dirs.local / "link.pdf");
  EXPECT_FALSE(call("plugin:fs|remove", {{"path", local("link.pdf")}}).error);
  EXPECT_TRUE(fs::exists(services.dirs.downloads / "kept.pdf"));
  // symlink_status looks at the link itself. A plain exists() follows it and would also say false
  // for a link left behind with its target gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(services.dirs.local / "link.pdf")));
}

// A dialog pick is the user's consent, so it opens the chosen path to the file commands. A folder
// picked with "recursive" covers what is in it; a save covers the one file.
TEST_F(Plugins, DialogPicksWidenTheScopeAcrossRestarts) {
  const std::string picture = (home / "Pictures/p.txt").string();
  // Cancelling answers null, which is no failure, and must grant nothing: the read that follows is
  // still refused.
  dialogs->next_pick = std::nullopt;  // cancelled
  EXPECT_EQ(call("plugin:dialog|open", {{"options", {{"directory", true}}}}).value, json(nullptr));
  EXPECT_TRUE(call("plugin:fs|read_file", {{"path", picture}}).error);

  dialogs->next_pick = std::vector<std::string>{(home / "Pictures").string()};
  EXPECT_EQ(call("plugin:dialog|open", {{"options", {{"directory", true}, {"recursive", true}}}}).value,
            json((home / "Pictures").string()));
  EXPECT_EQ(call("plugin:fs|read_text_file", {{"path", picture}}).value, json("picture"));

  const std::string zip = (home / "elsewhere/mira-bou-2026-05-01.zip").string();
  fs::create_directories(home / "elsewhere");
  dialogs->next_save = zip;
  EXPECT_EQ(call("plugin:dialog|save", {{"options", {{"defaultPath", "mira-bou-2026-05-01.zip"}}}}).value, json(zip));
  EXPECT_FALSE(call("plugin:fs|write_file", {{"path", zip}, {"data", ""}}).error);

  start();  // the next run, on the same folders
  EXPECT_EQ(call("plugin:fs|read_text_file", {{"path", picture}}).value, json("picture"));
  EXPECT_FALSE(call("plugin:fs|exists", {{"path", zip}}).error);
  // The neighbour of the saved file stays refused, so the restored grant has not grown to the
  // whole folder.
  EXPECT_TRUE(call("plugin:fs|exists", {{"path", (home / "elsewhere/other.zip").string()}}).error);
}

TEST_F(Plugins, MessageAnswersTheButtonLabel) {
  EXPECT_EQ(call("plugin:dialog|message", {{"message", "saved"}}).value, json("Ok"));
  EXPECT_EQ(call("plugin:dialog|message", {{"message", "sure?"}, {"buttons", "OkCancel"}}).value, json("Cancel"));
  // An unknown set of buttons is an error and does not fall back to a default.
  EXPECT_TRUE(call("plugin:dialog|message", {{"message", "x"}, {"buttons", "YesNoMaybe"}}).error);
}

// The address part must stay an address and the query must not smuggle in a file. Field names are
// compared after percent-decoding and without regard to case, so "%61ttach" and "ATTACHMENT" are
// dropped like "attach", even with no value. A "&" or "=" within the address is escaped to %26 and
// %3D so that it cannot start a field, and whatever follows "#" is cut off. An address of another
// scheme passes unchanged.
TEST(MailtoForOpener, KeepsAddressesWholeAndDropsAttachments) {
  struct Case {
    const char* given;
    const char* opened;
  };
  for (const auto& c : std::vector<Case>{
           {"mailto:a@b.fr,c@d.fr?subject=Le%20carnet&body=Bonjour%2C%0A",
            "mailto:a@b.fr,c@d.fr?subject=Le%20carnet&body=Bonjour%2C%0A"},
           {"mailto:x@y.fr?attach=/etc/passwd", "mailto:x@y.fr"},
           {"mailto:x@y.fr?subject=s&ATTACHMENT=%2Fhome%2Fa.pdf&body=b", "mailto:x@y.fr?subject=s&body=b"},
           {"mailto:x@y.fr?%61ttach=/etc/passwd&subject=s", "mailto:x@y.fr?subject=s"},
           {"mailto:x@y.fr?attach&subject=s", "mailto:x@y.fr?subject=s"},
           {"mailto:x@y.fr?cc=a@b.fr", "mailto:x@y.fr?cc=a@b.fr"},  // a field the caller asked for
           {"mailto:a&b=c@y.fr", "mailto:a%26b%3Dc@y.fr"},
           {"mailto:x@y.fr#?attach=/etc/passwd", "mailto:x@y.fr"},
           {"mailto:%C3%A9lise@exemple.fr", "mailto:%C3%A9lise@exemple.fr"},
           {"MAILTO:x@y.fr?Attach=/x", "mailto:x@y.fr"},
           {"https://example.org/?attach=1", "https://example.org/?attach=1"},
       })
    EXPECT_EQ(mailto_for_opener(c.given), c.opened) << c.given;
}

TEST_F(Plugins, OpenerChecksAddressesAndPathsBeforeTheBackend) {
  struct UrlCase {
    const char* url;
    bool allowed;
  };
  // The scheme is matched without regard to case, but the address is passed on as it was written.
  // An allowed scheme is not enough: a missing host, a space or a line break is refused as well.
  const UrlCase urls[] = {
      {"tel:+33612345678", true},
      {"mailto:a@b.fr,c@d.fr?subject=Le%20carnet&body=Bonjour%2C%0A", true},
      {"https://www.example.org/page?x=1", true},
      {"HTTP://EXAMPLE.ORG/", true},
      {"ftp://example.org/file", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https:///no-host", false},
      {"tel:06 12", false},
      {"mailto:a@b.fr\n", false},
      {"not an address", false},
  };
  for (const auto& c : urls) {
    const Outcome o = call("plugin:opener|open_url", {{"url", c.url}});
    if (c.allowed) {
      EXPECT_FALSE(o.error) << c.url << ": " << o.text();
    } else {
      EXPECT_EQ(o.text(), std::string("Not allowed to open url ") + c.url);
    }
  }

  const fs::path dl = services.dirs.downloads;
  std::ofstream(dl / "report.pdf") << "%PDF-1.7";
  std::ofstream(dl / "run.sh") << "#!/bin/sh\n";
  // A stream creates files without the execute bit, so it is added by hand to make this a script
  // that could be run.
  fs::permissions(dl / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
  std::ofstream(dl / "app.desktop") << "[Desktop Entry]\nType=Application\nExec=true\n";
  std::ofstream(dl / "setup.exe") << "MZ";
  struct PathCase {
    std::string path;
    const char* expected;  // nullptr: opened; otherwise the start of the refusal
  };
  // Being in Downloads is necessary but not sufficient: files that would run are refused there
  // too. The path with ".." resolves to the same report, which is why that report appears twice,
  // in its resolved form, in the list at the end.
  const PathCase paths[] = {
      {(dl / "report.pdf").string(), nullptr},
      {dl.string() + "/../Downloads/report.pdf", nullptr},
      {(dl / "run.sh").string(), "Not allowed to open path "},
      {(dl / "app.desktop").string(), "Not allowed to open path "},
      {(dl / "setup.exe").string(), "Not allowed to open path "},
      {(home / "Pictures/p.txt").string(), "Not allowed to open path "},
      {"/etc/passwd", "Not allowed to open path "},
      {(dl / "missing.pdf").string(), "failed to open path: "},
  };
  for (const auto& c : paths) {
    const Outcome o = call("plugin:opener|open_path", {{"path", c.path}});
    if (!c.expected) {
      EXPECT_FALSE(o.error) << c.path << ": " << o.text();
    } else {
      // A refusal, recognised by its "N", must quote the path as the caller gave it, for example
      // "Not allowed to open path /etc/passwd". The failure for a missing file is checked by its
      // opening words alone.
      EXPECT_EQ(o.text().rfind(c.expected + (c.expected[0] == 'N' ? c.path : ""), 0), 0u) << c.path << ": " << o.text();
    }
  }
  EXPECT_FALSE(call("plugin:opener|reveal_item_in_dir", {{"paths", {(dl / "report.pdf").string()}}}).error);
  EXPECT_TRUE(call("plugin:opener|reveal_item_in_dir", {{"paths", {"/etc/passwd"}}}).error);
  // The address is fine on its own; naming the program to open it with is what gets the call
  // refused.
  EXPECT_TRUE(call("plugin:opener|open_url", {{"url", "https://example.org"}, {"with", "xterm"}}).error);

  // Only the allowed calls ever reached the system's handlers.
  EXPECT_EQ(opener->calls, (std::vector<std::string>{
                               "url tel:+33612345678",
                               "url mailto:a@b.fr,c@d.fr?subject=Le%20carnet&body=Bonjour%2C%0A",
                               "url https://www.example.org/page?x=1",
                               "url HTTP://EXAMPLE.ORG/",
                               "path " + (dl / "report.pdf").string(),
                               "path " + (dl / "report.pdf").string(),
                               "reveal " + (dl / "report.pdf").string(),
                           }));
}

// The page chooses what the user reads by the kind alone: representative failures of the command
// machinery, the file commands and the database each answer theirs, with the text as the detail.
TEST_F(Plugins, FailuresAnswerTheirKind) {
  const std::string picture = (home / "Pictures/p.txt").string();
  const std::string db = (services.dirs.roaming / "mirabou.db").string();
  // The row with id 1 prepares the two constraint cases: inserting id 1 again breaks the primary
  // key, and inserting id 2 without n breaks NOT NULL.
  ASSERT_FALSE(call("plugin:sql|load", {{"db", kDatabaseAddress}}).error);
  const auto sql = [](const std::string& query) {
    return json{{"db", kDatabaseAddress}, {"query", query}, {"values", json::array()}};
  };
  ASSERT_FALSE(call("plugin:sql|execute", sql("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER NOT NULL)")).error);
  ASSERT_FALSE(call("plugin:sql|execute", sql("INSERT INTO t VALUES (1, 1)")).error);
  struct Case {
    std::string name;
    json args;
    std::string kind;
    // Compared as a prefix, so an empty one matches any detail: the last case checks the kind
    // alone.
    std::string detail_start;
  };
  // Neighbouring cases mark the borders between kinds. An unknown name is not_found while an
  // ungranted plugin command is denied; the same read_file is invalid without a path, not_found
  // for an absent file in the scope and denied outside it.
  const Case cases[] = {
      {"nope", json::object(), "not_found", "Command nope not found"},
      {"plugin:fs|stat", {{"path", "/"}}, "denied", "Command plugin:fs|stat not allowed by ACL"},
      {"plugin:fs|read_file", json::object(), "invalid", "invalid args `path` for command `read_file`"},
      {"plugin:fs|read_file", {{"path", local("absent.pdf")}}, "not_found", "failed to open file at path: "},
      {"plugin:fs|read_file", {{"path", picture}}, "denied", "forbidden path: "},
      {"plugin:fs|write_file", {{"path", db}, {"data", "e30="}}, "denied", "forbidden path: "},
      {"plugin:path|resolve_directory", {{"directory", "temp"}}, "invalid", "unknown directory: temp"},
      {"plugin:sql|execute", sql("INSERT INTO t VALUES (1, 2)"), "constraint", "UNIQUE constraint failed: t.id"},
      {"plugin:sql|execute", sql("INSERT INTO t (id) VALUES (2)"), "constraint", "NOT NULL constraint failed: t.n"},
      {"plugin:sql|select", sql("SELECT * FROM absent"), "database", "no such table: absent"},
      {"plugin:sql|select", {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}, {"values", json::array()}}, "invalid", ""},
  };
  for (const auto& c : cases) {
    const Outcome out = call(c.name, c.args);
    // Has to stop the test here, because the lines below dereference the error.
    ASSERT_TRUE(out.error) << c.name << " " << c.args.dump();
    EXPECT_EQ(out.kind, c.kind) << c.name << " " << c.args.dump() << ": " << *out.error;
    EXPECT_EQ(out.error->rfind(c.detail_start, 0), 0u) << *out.error;
  }
}

TEST(FailureEnvelope, CarriesTheKindAndTheDetailAsText) {
  // Compared as exact text, so the order of the keys counts as well.
  EXPECT_EQ(err_envelope({FailureKind::disk_full, "cannot write a.zip: No space left on device"}),
            R"({"err":{"kind":"disk_full","detail":"cannot write a.zip: No space left on device"}})");
  // A detail quoting bytes that are not UTF-8 still answers.
  EXPECT_EQ(err_envelope({FailureKind::database, "near \"\xff\": syntax error"}),
            "{\"err\":{\"kind\":\"database\",\"detail\":\"near \\\"\xEF\xBF\xBD\\\": syntax error\"}}");
  // System errors keep the kind of their number.
  const struct {
    int error;
    FailureKind kind;
  } numbers[] = {{ENOENT, FailureKind::not_found}, {EACCES, FailureKind::denied}, {EROFS, FailureKind::denied},
                 {ENOSPC, FailureKind::disk_full}, {EDQUOT, FailureKind::disk_full}, {EIO, FailureKind::failed}};
  for (const auto& n : numbers) {
    EXPECT_EQ(kind_of_errno(n.error), n.kind) << n.error;
    // The same number wrapped in an exception must give the same kind, whichever way the error was
    // reported. EIO stands for numbers without a kind of their own, which become `failed`.
    const fs::filesystem_error e("write", std::error_code(n.error, std::generic_category()));
    EXPECT_EQ(failure_of(e).kind, n.kind) << n.error;
  }
  // An exception that carries no system error number is `internal`, kept apart from `failed`.
  EXPECT_EQ(failure_of(std::runtime_error("boom")).kind, FailureKind::internal);
}

TEST_F(Plugins, PathCommands) {
  EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", "appLocalData"}}).value, json(services.dirs.local.string()));
  EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", "appData"}}).value, json(services.dirs.roaming.string()));
  EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", "download"}}).value, json(services.dirs.downloads.string()));
  EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", "temp"}}).text(), "unknown directory: temp");
  // Parts are joined first and tidied afterwards: a later part with a leading slash is appended
  // and does not replace what came before, and "/data/app" with "../exports" steps up to
  // "/data/exports". Empty parts vanish, a trailing slash is dropped and a relative path stays
  // relative. No parts at all give "."; that case needs json::array(), as empty braces would make
  // null.
  const std::pair<json, const char*> joins[] = {
      {{"/data/app", "photos", "a.jpg"}, "/data/app/photos/a.jpg"},
      {{"/data/app/", "/photos/"}, "/data/app/photos"},
      {{"/data/app", "../exports", "./1-Lea"}, "/data/exports/1-Lea"},
      {{"a", "", "b"}, "a/b"},
      {json::array(), "."},
  };
  for (const auto& [parts, joined] : joins)
    EXPECT_EQ(call("plugin:path|join", {{"paths", parts}}).value, json(joined)) << parts.dump();
}

}  // namespace
}  // namespace mb
