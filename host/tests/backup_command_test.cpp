// The backup commands as the page calls them: an "ok" frees the next backup at once, and hostile
// archives are refused before they cost the disk anything, the live data left byte for byte.
#include <zlib.h>

#include <functional>
#include <map>
#include <memory>

#include "db/backup_archive.hpp"
#include "db/restore.hpp"
#include "framework/commands/scope.hpp"
#include "sql_support.hpp"

namespace mb::test {
namespace {

namespace fs = std::filesystem;

// --- archives written by hand, to say what no writer would ------------------------------------------

void le16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
void le32(std::string& out, std::uint32_t v) {
  le16(out, v & 0xffff);
  le16(out, v >> 16);
}

std::string raw_deflate(std::string_view bytes) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::uint32_t crc_of(std::string_view bytes) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// What one entry declares: its name, method, CRC and sizes.
struct Declared {
  std::string name;
  std::uint16_t method;
  std::uint32_t crc, compressed, size;
  static Declared deflated(std::string name, std::string_view content, const std::string& data) {
    return {std::move(name), 8, crc_of(content), static_cast<std::uint32_t>(data.size()),
            static_cast<std::uint32_t>(content.size())};
  }
};

// Local headers with their data, then a directory whose records may name any of them.
class RawZip {
 public:
  // A local header and its data; answers where it starts.
  std::uint32_t local(const Declared& d, const std::string& data) {
    const auto at = static_cast<std::uint32_t>(body_.size());
    le32(body_, 0x04034b50);
    fields(body_, d);
    body_ += d.name;
    body_ += data;
    return at;
  }
  // A directory record for the local header at `at`.
  void central(const Declared& d, std::uint32_t at) {
    le32(directory_, 0x02014b50);
    le16(directory_, 20);
    fields(directory_, d);
    for (int i = 0; i < 3; ++i) le16(directory_, 0);  // comment, disk, internal attributes
    le32(directory_, 0100600u << 16);
    le32(directory_, at);
    directory_ += d.name;
    ++count_;
  }
  // Both at once: an entry as any writer makes it.
  void entry(const std::string& name, std::string_view content) {
    const std::string data = raw_deflate(content);
    const Declared d = Declared::deflated(name, content, data);
    central(d, local(d, data));
  }
  std::string bytes() const {
    std::string end;
    le32(end, 0x06054b50);
    le16(end, 0);
    le16(end, 0);
    le16(end, count_);
    le16(end, count_);
    le32(end, static_cast<std::uint32_t>(directory_.size()));
    le32(end, static_cast<std::uint32_t>(body_.size()));
    le16(end, 0);
    return body_ + directory_ + end;
  }

 private:
  static void fields(std::string& out, const Declared& d) {
    le16(out, 20);
    le16(out, 0);
    le16(out, d.method);
    le16(out, 0);
    le16(out, 0x21);
    le32(out, d.crc);
    le32(out, d.compressed);
    le32(out, d.size);
    le16(out, static_cast<std::uint32_t>(d.name.size()));
    le16(out, 0);
  }
  std::string body_, directory_;
  std::uint32_t count_ = 0;
};

// Every file under a folder with its bytes, or "<none>".
std::map<std::string, std::string> tree(const fs::path& folder) {
  std::map<std::string, std::string> out;
  if (!fs::exists(folder)) return {{"", "<none>"}};
  for (const auto& e : fs::recursive_directory_iterator(folder))
    out[fs::relative(e.path(), folder)] = e.is_regular_file() ? bytes_of(e.path()) : "<folder>";
  return out;
}

// The sql plugin with its backup commands over temporary folders, the user's documents folder
// open to archives. Live data: the child "Léa" and photos/old.jpg.
class BackupCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    g_main_context_acquire(nullptr);
    layout_ = {dir_.path() / "roaming", dir_.path() / "local"};
    documents_ = dir_.path() / "Documents";
    fs::create_directories(documents_);
    auto scopes = std::make_shared<FileScopes>();
    scopes->fs.allow({*normalize_path(documents_.string()), Reach::Below});
    registry_.add(sql_commands(layout_.roaming, migration_list(), layout_.local, SqlOpening::at_first_load, scopes));
    ASSERT_TRUE(call("load", {{"db", kDatabaseAddress}}).value);
    ASSERT_TRUE(sql("execute", "INSERT INTO enfants (prenom, date_creation) VALUES ('Léa', '2026-01-01')").value);
    write_bytes(layout_.live_photos() / "old.jpg", "old photo");
  }
  void TearDown() override {
    registry_ = CommandRegistry();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_context_release(nullptr);
  }

  Outcome call(const std::string& name, json args) {
    return dispatch_calls(registry_, {{"plugin:sql|" + name, std::move(args)}}, 120).front();
  }
  Outcome sql(const std::string& name, const std::string& query) {
    return call(name, {{"db", kDatabaseAddress}, {"query", query}, {"values", json::array()}});
  }
  Outcome restore(const std::string& archive_bytes) {
    const fs::path archive = documents_ / "archive.zip";
    write_bytes(archive, archive_bytes);
    return call("restore_backup", {{"db", kDatabaseAddress}, {"path", archive.string()}});
  }
  // A database of this program, brought up to date, holding the child "Noé".
  std::string backup_database() {
    const fs::path file = dir_.path() / "made" / "mirabou.db";
    fs::remove(file);
    fs::create_directories(file.parent_path());
    {
      Db db(file);
      run_migrations(db.get(), migration_list());
      db.exec("INSERT INTO enfants (prenom, date_creation) VALUES ('Noé', '2026-01-01')");
    }
    return bytes_of(file);
  }

  TempDir dir_;
  RestoreLayout layout_;
  fs::path documents_;
  CommandRegistry registry_;
};

// Each backup is started from inside the previous one's answer, as soon as the page could ask:
// the busy state has ended by then.
TEST_F(BackupCommands, ABackupStartedRightAfterAnOkIsNeverBusy) {
  // A database of some size (its copy is removed at the end of each backup) and a few photos.
  ASSERT_TRUE(sql("execute", "INSERT INTO settings (key, value) VALUES ('filler', zeroblob(8000000))").value);
  for (int i = 0; i < 8; ++i)
    write_bytes(layout_.live_photos() / (std::to_string(i) + ".jpg"), std::string(64'000, 'a' + i));
  constexpr int kBackups = 8;
  std::vector<std::string> answers;
  Invoker invoker(registry_);
  std::function<void(int)> start = [&](int n) {
    Call c;
    c.name = "plugin:sql|export_backup";
    c.args = {{"db", kDatabaseAddress}, {"path", (documents_ / ("b" + std::to_string(n) + ".zip")).string()}};
    c.reply = ReplyOnce(
        [&, n](ojson v) {
          answers.push_back(v.dump());
          if (n + 1 < kBackups) start(n + 1);
        },
        [&](std::string e) { answers.push_back(e); });
    invoker.dispatch(std::move(c));
  };
  start(0);
  // A bound on a machine that stalls, not a measure: the answers are what is checked.
  const gint64 deadline = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
  while (answers.size() < kBackups && (answers.empty() || answers.back() == "true") && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(answers, std::vector<std::string>(kBackups, "true"));
  EXPECT_EQ(call("backup_progress", json::object()).value, ojson(nullptr)) << "nothing runs";
}

// Refused archives change nothing live (the page closes its database before a restore).
class HostileArchives : public BackupCommands {
 protected:
  void SetUp() override {
    BackupCommands::SetUp();
    ASSERT_TRUE(call("close", json::object()).value);
    roaming_before_ = tree(layout_.roaming);
    local_before_ = tree(layout_.local);
  }
  // The page shows a refusal by its kind; the code stays the detail.
  static void expect_refused(const Outcome& out, const char* code, const char* kind) {
    EXPECT_EQ(out.error, code);
    EXPECT_EQ(out.kind, kind) << code;
  }
  void expect_untouched() {
    EXPECT_EQ(tree(layout_.roaming), roaming_before_);
    EXPECT_EQ(tree(layout_.local), local_before_);
  }
  std::map<std::string, std::string> roaming_before_, local_before_;
};

TEST_F(HostileArchives, EntriesSharingTheirBytesAreRefused) {
  const std::string database = backup_database();
  // 300 entries naming one small stream of 16 MB of zeros, as one bomb does; then two entries whose
  // bytes merely overlap.
  const std::string zeros(16'000'000, '\0');
  const std::string stream = raw_deflate(zeros);
  ASSERT_LT(stream.size(), 50'000u);
  RawZip shared;
  shared.entry("mirabou.db", database);
  const Declared first = Declared::deflated("photos/0.jpg", zeros, stream);
  const std::uint32_t at = shared.local(first, stream);
  for (int i = 0; i < 300; ++i)
    shared.central({"photos/" + std::to_string(i) + ".jpg", 8, first.crc, first.compressed, first.size}, at);

  // a's declared data runs on over b's header and data.
  RawZip overlapping;
  overlapping.entry("mirabou.db", database);
  const std::string content(5000, 'p');
  const std::string photo = raw_deflate(content);
  Declared a = Declared::deflated("photos/a.jpg", content, photo);
  const Declared b = Declared::deflated("photos/b.jpg", content, photo);
  const std::uint32_t a_at = overlapping.local(a, photo);
  const std::uint32_t b_at = overlapping.local(b, photo);
  a.compressed += 30 + static_cast<std::uint32_t>(b.name.size() + photo.size());
  overlapping.central(a, a_at);
  overlapping.central(b, b_at);

  for (const auto& [what, bytes] : {std::pair{"one stream for 300 entries", shared.bytes()},
                                    std::pair{"overlapping entries", overlapping.bytes()}}) {
    SCOPED_TRACE(what);
    expect_refused(restore(bytes), kRestoreNotABackup, "not_backup");
    expect_untouched();
  }
}

// 300 photos of 14 MiB each, 4.4 GB in all, each declared over a few bytes of data: refused on
// what the archive declares, before anything is unpacked.
TEST_F(HostileArchives, AnArchiveDeclaringMoreThanItsBytesCanHoldIsRefused) {
  RawZip bomb;
  bomb.entry("mirabou.db", backup_database());
  const std::string data = raw_deflate(std::string(100'000, '\0'));
  for (int i = 0; i < 300; ++i) {
    const Declared d{"photos/" + std::to_string(i) + ".jpg", 8, 0, static_cast<std::uint32_t>(data.size()), 14u << 20};
    bomb.central(d, bomb.local(d, data));
  }
  expect_refused(restore(bomb.bytes()), kRestoreTooLarge, "too_large");
  expect_untouched();
}

// A database the restore refuses costs no photo unpacked: it is checked first.
TEST_F(HostileArchives, TheDatabaseIsCheckedBeforeAnyPhotoIsUnpacked) {
  std::string database = backup_database();
  {
    const fs::path file = dir_.path() / "made" / "mirabou.db";
    Db(file).exec("CREATE TRIGGER t AFTER INSERT ON enfants BEGIN DELETE FROM settings; END");
    database = bytes_of(file);
  }
  RawZip archive;
  archive.entry("mirabou.db", database);
  for (int i = 0; i < 3; ++i) archive.entry("photos/" + std::to_string(i) + ".jpg", "photo");
  std::vector<std::string> steps;
  set_backup_progress_observer([&](std::string_view step, std::size_t done, std::size_t) {
    steps.push_back(std::string(step) + (step == "photos" ? " " + std::to_string(done) : ""));
  });
  expect_refused(restore(archive.bytes()), kRestoreDamaged, "damaged");
  set_backup_progress_observer(nullptr);
  EXPECT_EQ(steps, (std::vector<std::string>{"reading", "checking"}));
  expect_untouched();
}

// The program's own names in the photos folder are not taken from an archive: the entries are
// left out, and the rest is restored.
TEST_F(BackupCommands, ThePhotosFoldersOwnNamesAreLeftOut) {
  ASSERT_TRUE(call("close", json::object()).value);
  RawZip archive;
  archive.entry("mirabou.db", backup_database());
  for (const char* name : {"photos/thumbs", "photos/report", "photos/.hidden", "photos/.x.jpg.part", "photos/new.jpg"})
    archive.entry(name, std::string("bytes of ") + name);
  ASSERT_EQ(restore(archive.bytes()).value, ojson(true));
  EXPECT_EQ(tree(layout_.live_photos()), (std::map<std::string, std::string>{{"new.jpg", "bytes of photos/new.jpg"}}));
  ASSERT_TRUE(call("load", {{"db", kDatabaseAddress}}).value);
  EXPECT_EQ(sql("select", "SELECT prenom FROM enfants").value, ojson::parse(R"([{"prenom":"Noé"}])"));
}

}  // namespace
}  // namespace mb::test
