// Backup archives written and read in pieces: their layout, what standard tools make of them,
// the refusals of damaged or hostile archives, and a write killed part-way.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "db/backup_archive.hpp"
#include "db/restore.hpp"
#include "db/zip_archive.hpp"
#include "framework/commands/call.hpp"
#include "sql_support.hpp"

namespace mb::test {
namespace {

namespace fs = std::filesystem;

// Bytes that deflate poorly, as photos do.
std::string noise(std::size_t size, unsigned seed) {
  // A linear congruential generator: the same size and seed give the same bytes on each run, so
  // failures can be repeated. Bits 16 to 23 of the state become the byte, because the lowest bits
  // of such a generator repeat after very short cycles and would compress well.
  std::string out(size, '\0');
  for (auto& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return out;
}

// The vector keeps the order of the archive's directory and would show a name listed twice; the
// map gives the bytes by name but sorts its keys and keeps one value for each.
struct Unzipped {
  std::vector<std::string> names;
  std::map<std::string, std::string> files;
};

Unzipped read_archive(const fs::path& archive) {
  const int fd = ::open(archive.c_str(), O_RDONLY);
  Unzipped out;
  {
    // The inner block ends the reader's life before the descriptor it was given is closed.
    zip::Reader reader(fd);
    for (const auto& e : reader.entries()) {
      out.names.push_back(e.name);
      std::string bytes;
      // The content arrives in pieces of n bytes, so it is appended; an entry without content
      // leaves the string empty.
      reader.extract(e, [&](const char* b, std::size_t n) { bytes.append(b, n); });
      out.files[e.name] = bytes;
    }
  }
  ::close(fd);
  return out;
}

// A database and a photos folder with five things in it, of which three are photos to archive:
// a.jpg, b.jpg and empty.jpg. The thumbs folder and the symbolic link are there to be left out.
// Tests change the folder before calling write(), or call write_backup_archive themselves when
// they need other limits or another progress callback.
class BackupArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    database_ = dir_.path() / "snapshot.db";
    // An SQLite file starts with 15 letters and a NUL. The NUL is added as its own string because
    // a literal converted to std::string stops at its first NUL. With the noise the file has
    // 70,016 bytes, and the damaged sizes used further down, 60,000 and 80,000, lie on either side
    // of it.
    write_bytes(database_, "SQLite format 3" + std::string(1, '\0') + noise(70'000, 1));
    photos_ = dir_.path() / "photos";
    // More than one piece of the writer, and one empty file.
    write_bytes(photos_ / "b.jpg", noise(600'000, 2));
    write_bytes(photos_ / "a.jpg", noise(1'000, 3));
    write_bytes(photos_ / "empty.jpg", "");
    write_bytes(photos_ / "thumbs" / "a.jpg", "a derived file, made again after a restore");
    // The link has a photo's extension but points at the database; followed, it would put a second
    // copy of the database among the photos.
    fs::create_symlink(database_, photos_ / "link.jpg");
    // The archive gets a folder of its own, so that counting that folder's entries shows whether a
    // temporary file was left beside it.
    archive_ = dir_.path() / "out" / "sauvegarde.zip";
    fs::create_directories(archive_.parent_path());
  }

  // Writes with a fixed time, which the manifest must show: 1,765,000,000 seconds after the epoch
  // is 2025-12-06 at 05:46:40 UTC. A step with a total is recorded as "photos 1/3", one with a
  // total of 0 by its name alone, as "writing".
  void write() {
    write_backup_archive(database_, photos_, archive_, 1'765'000'000, [this](std::string_view step, std::size_t done,
                                                                             std::size_t total) {
      steps_.push_back(std::string(step) + (total ? " " + std::to_string(done) + "/" + std::to_string(total) : ""));
    });
  }

  TempDir dir_;
  fs::path database_, photos_, archive_;
  std::vector<std::string> steps_;
};

TEST_F(BackupArchive, HoldsTheDatabaseThePhotosAndTheManifestInOrder) {
  write();
  const Unzipped got = read_archive(archive_);
  // The photos come sorted by name, whatever order the file system lists them in, and neither
  // thumbs nor link.jpg appears.
  EXPECT_EQ(got.names, (std::vector<std::string>{"mirabou.db", "photos/", "photos/a.jpg", "photos/b.jpg",
                                                 "photos/empty.jpg", "manifest.json"}));
  EXPECT_EQ(got.files.at("mirabou.db"), bytes_of(database_));
  EXPECT_EQ(got.files.at("photos/b.jpg"), bytes_of(photos_ / "b.jpg"));
  EXPECT_EQ(got.files.at("photos/empty.jpg"), "");
  const auto manifest = nlohmann::ordered_json::parse(got.files.at("manifest.json"));
  EXPECT_EQ(manifest.dump(), R"({"app":"mira-bou","version":1,"exported_at":"2025-12-06T05:46:40.000Z"})");
  EXPECT_EQ(got.files.at("manifest.json").substr(0, 22), "{\n  \"app\": \"mira-bou\",") << "indented by two spaces";
  // Progress starts at 0 before the first photo and counts the empty one too, so three photos give
  // four reports.
  EXPECT_EQ(steps_, (std::vector<std::string>{"photos 0/3", "photos 1/3", "photos 2/3", "photos 3/3", "writing"}));
  // The archive holds the whole database, so group and others get no access, whatever the umask of
  // the test run.
  EXPECT_EQ(fs::status(archive_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(archive_.parent_path()), fs::directory_iterator()), 1)
      << "nothing but the archive";
  // A standard tool tests every entry's CRC.
  const std::string test = "unzip -tq '" + archive_.string() + "' > /dev/null";
  EXPECT_EQ(std::system(test.c_str()), 0);
}

TEST_F(BackupArchive, WithoutDatabaseOrPhotosHoldsTheManifestOnly) {
  fs::remove_all(photos_);
  // Without a photos folder the "photos/" entry is missing as well, and a null progress callback
  // is accepted.
  write_backup_archive(std::nullopt, photos_, archive_, 0, nullptr);
  EXPECT_EQ(read_archive(archive_).names, std::vector<std::string>{"manifest.json"});
}

TEST_F(BackupArchive, UnpacksWhatItWrote) {
  write();
  const fs::path out = dir_.path() / "unpacked";
  // steps_ still holds the steps of write(); without this the comparison below would see both
  // runs.
  steps_.clear();
  unpack_backup_archive(archive_, out, BackupLimits{}, [this](std::string_view step, std::size_t done, std::size_t total) {
    steps_.push_back(std::string(step) + (total ? " " + std::to_string(done) + "/" + std::to_string(total) : ""));
  });
  EXPECT_EQ(bytes_of(out / "mirabou.db"), bytes_of(database_));
  for (const char* name : {"a.jpg", "b.jpg", "empty.jpg"})
    EXPECT_EQ(bytes_of(out / "photos" / name), bytes_of(photos_ / name)) << name;
  EXPECT_EQ(std::distance(fs::directory_iterator(out / "photos"), fs::directory_iterator()), 3);
  EXPECT_EQ(steps_, (std::vector<std::string>{"reading", "photos 0/3", "photos 1/3", "photos 2/3", "photos 3/3"}));
}

// What the restore would refuse is refused before anything is written, with the restore's own
// refusal; at the limit itself the archive is written, and unpacks under the same limits.
TEST_F(BackupArchive, WhatTheRestoreWouldRefuseIsRefusedBeforeAnythingIsWritten) {
  const auto database_size = static_cast<std::uint32_t>(fs::file_size(database_));
  struct Case {
    const char* name;
    BackupLimits limits;
    bool written;
  };
  const std::vector<Case> cases = {
      {"a database over the limit", {.database = database_size - 1}, false},
      {"a database at the limit", {.database = database_size}, true},
      {"more photos than the restore takes", {.photo_count = 2}, false},
      {"as many photos as the restore takes", {.photo_count = 3}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Put back for each case, since a case that succeeds replaces the file with a real archive and
    // the next refusal must find the earlier bytes again.
    write_bytes(archive_, "an earlier archive");
    try {
      write_backup_archive(database_, photos_, archive_, 0, nullptr, c.limits);
      EXPECT_TRUE(c.written) << "written";
      // Inside the same try, so a refusal by the unpacking also reaches the catch and fails a case
      // marked as written. That ties the two sides to one limit: what the writer accepts at the
      // limit, the restore must accept too.
      unpack_backup_archive(archive_, dir_.path() / "unpacked", c.limits, nullptr);
    } catch (const CommandError& e) {
      EXPECT_FALSE(c.written) << e.what();
      EXPECT_STREQ(e.what(), kRestoreTooLarge);
      EXPECT_EQ(bytes_of(archive_), "an earlier archive");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(archive_.parent_path()), fs::directory_iterator()), 1)
        << "nothing beside the chosen file";
  }
}

// Files the restore would leave out are left out of the archive: a name the program keeps for
// itself in the photos folder, and a file larger than a photo can be.
TEST_F(BackupArchive, LeavesOutWhatTheRestoreWouldLeaveOut) {
  write_bytes(photos_ / ".c.jpg.part", "a photo still being written");
  write_bytes(photos_ / "report", "a file where the report copies' folder goes");
  const BackupLimits limits{.photo = 599'999};  // b.jpg is 600,000 bytes
  write_backup_archive(database_, photos_, archive_, 0, nullptr, limits);
  EXPECT_EQ(read_archive(archive_).names,
            (std::vector<std::string>{"mirabou.db", "photos/", "photos/a.jpg", "photos/empty.jpg", "manifest.json"}));
  // There is no assertion because a refusal would throw and fail the test: with b.jpg left out,
  // nothing in the archive exceeds the limits it was written under.
  unpack_backup_archive(archive_, dir_.path() / "unpacked", limits, nullptr);
}

// An archive made by the standard tool, with stored and deflated entries and a name that would
// leave the photos folder.
TEST_F(BackupArchive, UnpacksAnArchiveOfAnotherWriterAndLeavesOutNamesOutsideThePhotos) {
  const fs::path src = dir_.path() / "src";
  write_bytes(src / "mirabou.db", bytes_of(database_));
  write_bytes(src / "photos" / "a.jpg", "photo a");
  write_bytes(src / "photos" / "sub" / "x.jpg", "in a sub-folder");
  // The first run stores the database with -0; the second adds the photos folder to the same
  // archive with the default compression. The cd keeps the entry names relative, as the restore
  // expects them.
  const std::string cmd = "cd '" + src.string() + "' && zip -qr -0 '" + archive_.string() +
                          "' mirabou.db && zip -qr '" + archive_.string() + "' photos";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const fs::path out = dir_.path() / "unpacked";
  unpack_backup_archive(archive_, out, BackupLimits{}, nullptr);
  EXPECT_EQ(bytes_of(out / "mirabou.db"), bytes_of(database_));
  EXPECT_EQ(bytes_of(out / "photos" / "a.jpg"), "photo a");
  // The nested photo must neither get its sub-folder nor be flattened to photos/x.jpg, and its
  // presence must not make the restore refuse the rest.
  EXPECT_FALSE(fs::exists(out / "photos" / "sub"));
  EXPECT_FALSE(fs::exists(out / "photos" / "x.jpg"));
}

// Compression method by entry name, as the directory gives it: 0 is stored, 8 is deflated.
std::map<std::string, std::uint16_t> methods_of(const fs::path& archive) {
  const int fd = ::open(archive.c_str(), O_RDONLY);
  std::map<std::string, std::uint16_t> out;
  {
    zip::Reader reader(fd);
    for (const auto& e : reader.entries()) out[e.name] = e.method;
  }
  ::close(fd);
  return out;
}

// Pictures, known by their extension or their first bytes, are stored as they are; the database and
// everything else deflated. The archive unpacks to the same bytes.
TEST_F(BackupArchive, StoresPicturesAndDeflatesTheRest) {
  // The noise files test one sign each: scan.bin, camera and phone.data have only their first
  // bytes, the HEIC and png files only their extension, in capitals for the first. ftyp.mp4 starts
  // like phone.data but with another brand, so "ftyp" alone must not count as a picture. The
  // literals are split after \x18 because the f that follows would be read as another hex digit,
  // and given a length because they begin with NULs.
  const std::map<std::string, std::string> files = {
      {"scan.bin", "\x89PNG\r\n\x1A\n" + noise(5'000, 4)},
      {"camera", "\xFF\xD8\xFF\xE1" + noise(5'000, 5)},
      {"phone.data", std::string("\0\0\0\x18" "ftypheic", 12) + noise(5'000, 6)},
      {"IMG_0001.HEIC", noise(5'000, 7)},
      {"drawing.png", noise(5'000, 8)},
      {"notes.txt", std::string(5'000, 'n')},
      {"ftyp.mp4", std::string("\0\0\0\x18" "ftypisom", 12) + std::string(5'000, 'v')},
  };
  for (const auto& [name, bytes] : files) write_bytes(photos_ / name, bytes);
  write();
  const auto methods = methods_of(archive_);
  // The whole map is compared, so an entry too many fails as well. empty.jpg is stored on its
  // extension alone, having no bytes to look at.
  const std::map<std::string, std::uint16_t> expected = {
      {"mirabou.db", 8},         {"photos/", 0},           {"photos/a.jpg", 0},       {"photos/b.jpg", 0},
      {"photos/empty.jpg", 0},   {"photos/scan.bin", 0},   {"photos/camera", 0},      {"photos/phone.data", 0},
      {"photos/IMG_0001.HEIC", 0}, {"photos/drawing.png", 0}, {"photos/notes.txt", 8}, {"photos/ftyp.mp4", 8},
      {"manifest.json", 8},
  };
  EXPECT_EQ(methods, expected);
  const fs::path out = dir_.path() / "unpacked";
  unpack_backup_archive(archive_, out, BackupLimits{}, nullptr);
  EXPECT_EQ(bytes_of(out / "mirabou.db"), bytes_of(database_));
  for (const auto& [name, bytes] : files) EXPECT_EQ(bytes_of(out / "photos" / name), bytes) << name;
  EXPECT_EQ(bytes_of(out / "photos" / "b.jpg"), bytes_of(photos_ / "b.jpg"));
  const std::string test = "unzip -tq '" + archive_.string() + "' > /dev/null";
  EXPECT_EQ(std::system(test.c_str()), 0);
}

// An archive as the earlier versions wrote it, every entry deflated, still restores.
TEST_F(BackupArchive, AnArchiveWithEveryEntryDeflatedStillRestores) {
  {
    const int fd = ::open(archive_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    zip::Writer zip(fd, 0);
    zip.add_bytes("mirabou.db", bytes_of(database_));
    zip.add_folder("photos/");
    for (const char* name : {"a.jpg", "b.jpg"}) zip.add_bytes(std::string("photos/") + name, bytes_of(photos_ / name));
    // An empty object is enough here: the restore below succeeds without an app name or a version
    // in the manifest.
    zip.add_bytes("manifest.json", "{}");
    zip.finish();
    ::close(fd);
  }
  // Checks the premise: if the writer stored this photo, the test would pass without ever
  // inflating one.
  ASSERT_EQ(methods_of(archive_).at("photos/b.jpg"), 8);
  const fs::path out = dir_.path() / "unpacked";
  unpack_backup_archive(archive_, out, BackupLimits{}, nullptr);
  EXPECT_EQ(bytes_of(out / "mirabou.db"), bytes_of(database_));
  for (const char* name : {"a.jpg", "b.jpg"}) EXPECT_EQ(bytes_of(out / "photos" / name), bytes_of(photos_ / name)) << name;
}

TEST(BackupPhotoNames, OnlyOnePlainFileOfThePhotosFolder) {
  EXPECT_EQ(photo_entry_name("photos/3f2a.jpg"), "3f2a.jpg");
  // The name with a NUL inside is built with a length, or it would be cut to "photos/a" and be a
  // valid name. The 256 letters are one more than the 255 bytes Linux allows in a file name.
  for (const std::string& bad : std::vector<std::string>{"photos/../x", "photos/a/b.jpg", "/etc/x", "photos/.", "photos/..", "photos/",
                                "photos/thumbs", "photos/report", "photos/.hidden", "photos/.a.jpg.part",
                                std::string("photos/a\0b.jpg", 15), "photos/a\\b.jpg", "photos/c:d.jpg",
                                "photos/" + std::string(256, 'n'), "other/x.jpg", "mirabou.db"})
    EXPECT_EQ(photo_entry_name(bad), std::nullopt) << bad;
}

// Offsets in the archive written by the fixture: the first local header is the database's.
constexpr std::size_t kCentralCrc = 16, kCentralSize = 24;

// Finds a directory record by its signature and the name that follows its 46 fixed bytes, and
// answers the record's offset, or npos. Compressed data may contain the signature by chance, so
// the search goes on from the next byte until the name matches too. The comparison is a prefix
// match: a longer name starting the same way would also be found.
std::size_t central_entry(const std::string& zip, const std::string& name) {
  const std::string sig("PK\x01\x02", 4);
  for (std::size_t at = zip.find(sig); at != std::string::npos; at = zip.find(sig, at + 1))
    if (zip.compare(at + 46, name.size(), name) == 0) return at;
  return std::string::npos;
}

// Overwrites four bytes in place, lowest first as zip stores numbers: 80,000 is 0x00013880 and
// becomes 80 38 01 00. The length stays the same, so offsets found earlier remain valid.
void set32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

TEST_F(BackupArchive, RefusesWhatItCannotTrustAndLeavesNothingUnpacked) {
  write();
  const std::string good = bytes_of(archive_);
  const std::size_t photo = central_entry(good, "photos/b.jpg");
  const std::size_t database = central_entry(good, "mirabou.db");
  ASSERT_NE(photo, std::string::npos);
  ASSERT_NE(database, std::string::npos);
  struct Case {
    const char* name;
    std::function<std::string()> make;
    const char* refusal;
  };
  // Each case but the first two changes one field of a fresh copy of the good archive, in the
  // directory record only; the local headers and the data stay as written.
  const std::vector<Case> cases = {
      {"not a zip", [] { return std::string("hello, world, this is no archive"); }, kRestoreNotABackup},
      {"the file cut in half", [&] { return good.substr(0, good.size() / 2); }, kRestoreNotABackup},
      {"a photo's CRC",
       [&] {
         std::string b = good;
         set32(b, photo + kCentralCrc, 0x12345678);
         return b;
       },
       kRestoreDamaged},
      {"the database longer than its data (truncated entry)",
       [&] {
         std::string b = good;
         // The entry really holds 70,016 bytes, so inflating ends about 10,000 bytes before the
         // declared size.
         set32(b, database + kCentralSize, 80'000);
         return b;
       },
       kRestoreDamaged},
      {"the database shorter than its data",
       [&] {
         std::string b = good;
         set32(b, database + kCentralSize, 60'000);
         return b;
       },
       kRestoreDamaged},
      {"a stored photo longer than its data (truncated entry)",
       [&] {
         std::string b = good;
         // Only the uncompressed size changes. A stored entry must have two equal sizes, and here
         // 700,000 stands against a compressed size of 600,000.
         set32(b, photo + kCentralSize, 700'000);
         return b;
       },
       kRestoreDamaged},
      {"a stored photo shorter than its data",
       [&] {
         std::string b = good;
         set32(b, photo + kCentralSize, 500'000);
         return b;
       },
       kRestoreDamaged},
      {"the database over the size limit",
       [&] {
         std::string b = good;
         // 600 MiB, or 629,145,600 bytes: the declared size alone is over the default database
         // limit, hence another refusal than for the smaller lies above.
         set32(b, database + kCentralSize, 600u << 20);
         return b;
       },
       kRestoreTooLarge},
      {"a stored photo declaring more than the size limit",
       [&] {
         std::string b = good;
         // 17 MiB is declared over 600,000 stored bytes. The refusal is "damaged" and not "too
         // large", since the two sizes of a stored entry contradict each other.
         set32(b, photo + kCentralSize, 17u << 20);
         return b;
       },
       kRestoreDamaged},
      {"no database entry",
       [&] {
         std::string b = good;
         // The name starts 46 bytes into the record; "mirabou.db" becomes "Xirabou.db" with its
         // length unchanged, so the directory still parses.
         b[central_entry(b, "mirabou.db") + 46] = 'X';
         return b;
       },
       kRestoreNoDatabase},
  };
  const fs::path out = dir_.path() / "unpacked";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path bad = dir_.path() / "bad.zip";
    write_bytes(bad, c.make());
    try {
      unpack_backup_archive(bad, out, BackupLimits{}, nullptr);
      ADD_FAILURE() << "accepted";
    } catch (const CommandError& e) {
      EXPECT_STREQ(e.what(), c.refusal);
    }
    // Checked after each case, because all of them share this folder and a leftover would blur the
    // next result.
    EXPECT_FALSE(fs::exists(out));
  }
  // A whole photo over the limit the restore is given.
  try {
    // The archive is undamaged and b.jpg is one byte over this limit. The writer leaves such a
    // photo out, but the restore refuses the whole archive that contains it.
    unpack_backup_archive(archive_, out, BackupLimits{.photo = 599'999}, nullptr);
    ADD_FAILURE() << "a photo over the limit accepted";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), kRestoreTooLarge);
  }
  EXPECT_FALSE(fs::exists(out));
}

// The process ends while the archive is being written (a child process ends itself there): the
// chosen name keeps what it held, and no partial file is left beside it.
TEST_F(BackupArchive, AWriteKilledPartWayLeavesTheChosenNameAsItWas) {
  write_bytes(archive_, "an earlier archive");
  // The child gets a copy of the fixture's memory but works on the same files, so the parent can
  // inspect what the child left on disk.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    try {
      write_backup_archive(database_, photos_, archive_, 0, [](std::string_view step, std::size_t done, std::size_t) {
        // Two of the three photos are done by now. _exit runs no destructors and no exit handlers,
        // so no cleanup code of the writer can hide a leftover file.
        if (step == "photos" && done == 2) _exit(0);
      });
    } catch (...) {
    }
    // Reached only if the write finished or threw before the second photo; the parent tells this
    // from the intended end by the status 3. Using _exit also keeps the child from returning into
    // the test framework and running the remaining tests a second time.
    _exit(3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(bytes_of(archive_), "an earlier archive");
  // Since nothing could tidy up after the child, a partial file that had been given a name in this
  // folder would still be counted here.
  EXPECT_EQ(std::distance(fs::directory_iterator(archive_.parent_path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace mb::test
