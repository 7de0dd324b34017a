// Files written in one piece: descriptors closed with their owner, a replaced file that is either
// the old one or the new one, and flushes of real files and folders.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "framework/commands/call.hpp"
#include "framework/platform/files.hpp"
#include "sql_support.hpp"

namespace mb::test {
namespace {

namespace fs = std::filesystem;

// Runs the file helpers on real files in a temporary folder and then looks at what is left on
// disk: bytes, permissions and the number of entries. Counting entries is how a forgotten
// temporary shows up, since a replacement must leave its folder with the same single file.
// Refusals are checked by exception type and, where the cause matters, by errno. The replace
// observer stays set between calls, so the test that sets one has to clear it.
std::size_t entries_in(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// F_GETFD only reads the descriptor's flags and fails on a closed number. The answer holds only
// while nothing else is opened in between, because the system reuses the lowest free number.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, ClosesWithItsLastOwnerOnly) {
  TempDir dir;
  const fs::path file = dir.path() / "f";
  // Kept outside the block so that the number can still be checked once its owners are gone.
  int raw = -1;
  {
    UniqueFd first(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    raw = first.get();
    ASSERT_TRUE(first.valid());
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.valid());
    UniqueFd third;
    // Ownership has now passed from first to second to third. At the end of the block only third
    // holds the number, so it is closed once although three objects are destroyed.
    third = std::move(second);
    EXPECT_EQ(third.get(), raw);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw)) << "closed once its owner went";

  UniqueFd kept(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  // After release() nobody closes the number until `again` takes it over.
  const int handed = kept.release();
  EXPECT_FALSE(kept.valid());
  EXPECT_TRUE(is_open(handed)) << "released, not closed";
  UniqueFd again(handed);
  EXPECT_EQ(again.close(), 0);
  EXPECT_FALSE(is_open(handed));
  EXPECT_EQ(again.close(), 0) << "closing nothing is no failure";
}

TEST(WriteAll, WritesEveryByteAndReportsAFailure) {
  TempDir dir;
  const fs::path file = dir.path() / "f";
  // 3,145,745 bytes, not a multiple of any usual block size, so a lost tail would show in the
  // comparison.
  const std::string bytes(3 * 1024 * 1024 + 17, 'x');
  {
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    write_all(fd.get(), bytes);
  }
  EXPECT_EQ(bytes_of(file), bytes);
  UniqueFd read_only(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  try {
    write_all(read_only.get(), "more");
    // Reached only when nothing was thrown; ADD_FAILURE records the failure without throwing, so
    // the handler below doesn't see it.
    ADD_FAILURE() << "a descriptor open for reading took a write";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EBADF);
  }
}

TEST(ReplaceFile, TheOldContentOrTheNewOneAndNoTemporaryLeft) {
  TempDir dir;
  const fs::path target = dir.path() / "notes.txt";
  replace_file(target, "first");
  EXPECT_EQ(bytes_of(target), "first");
  // The mask keeps the nine permission bits, which must be 0600.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
      << "a new file is the user's alone";
  replace_file(target, "second");
  EXPECT_EQ(bytes_of(target), "second");
  EXPECT_EQ(entries_in(dir.path()), 1u);

  // A failure once the bytes are written, just before the rename, leaves the old file.
  const fs::path blocked = dir.path() / "blocked";
  fs::create_directories(blocked);
  write_bytes(blocked / "kept.txt", "old");
  // Throwing from the observer makes replace_file fail at that moment, as a disk error would.
  set_replace_observer([&](const fs::path&) { throw std::system_error(EIO, std::generic_category(), "write"); });
  EXPECT_THROW(replace_file(blocked / "kept.txt", "new"), std::system_error);
  // Cleared before anything else: left in place, it would make the missing-folder check below pass
  // for the wrong reason and break replacements in later tests.
  set_replace_observer(nullptr);
  EXPECT_EQ(bytes_of(blocked / "kept.txt"), "old");
  EXPECT_EQ(entries_in(blocked), 1u) << "no temporary left beside it";

  // The parent folder is not created on the way, which the next line confirms.
  EXPECT_THROW(replace_file(dir.path() / "missing" / "x.txt", "new"), std::system_error);
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST(ReplacingFile, NothingUntilCommittedAndTheModeOfWhatItReplaces) {
  TempDir dir;
  const fs::path target = dir.path() / "x.txt";
  {
    ReplacingFile f(target);
    f.write("new", 3);
  }
  EXPECT_FALSE(fs::exists(target)) << "dropped without a commit";
  write_bytes(target, "old");
  // 0640 differs from the 0600 that replace_file gives a new file, so finding it after the commit
  // shows that the mode came from the replaced file.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    ReplacingFile f(target);
    f.write("new", 3);
    f.commit();
  }
  EXPECT_EQ(bytes_of(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  // The constructor itself throws, before any write, when the folder is missing.
  EXPECT_THROW(ReplacingFile(dir.path() / "missing" / "x.txt"), std::system_error);
}

TEST(SyncFolder, FlushesARealFolderAndNamesWhatItCannotOpen) {
  TempDir dir;
  write_bytes(dir.path() / "f", "bytes");
  EXPECT_NO_THROW(sync_folder(dir.path()));
  EXPECT_NO_THROW(sync_file(dir.path() / "f"));
  try {
    sync_folder(dir.path() / "gone");
    ADD_FAILURE() << "a missing folder was flushed";
  } catch (const CommandError& e) {
    // The message carries the last part of the path only, not the whole temporary path.
    EXPECT_EQ(std::string(e.what()), "cannot open gone: No such file or directory");
  }
  EXPECT_THROW(sync_folder(dir.path() / "f"), CommandError) << "a file is no folder";
}


// Each way of opening a file to write, on a missing file, an existing one and a link in its place.
TEST(OpenForWriting, EachModeOnWhatItMeets) {
  TempDir dir;
  const fs::path existing = dir.path() / "existing";
  const fs::path link = dir.path() / "link";
  // The link dangles at first; its target is created by write_bytes inside the loop, before the
  // link is opened.
  fs::create_symlink(existing, link);
  struct Case {
    WriteMode mode;
    const char* name;
    std::string missing;  // the content after writing "new" to a missing file; "" when refused
    std::string over;     // the content after writing "new" to a file holding "old"
    int link_error;       // the errno writing through a link gives, 0 when it writes the target
  };
  // Replace refuses a link with ELOOP, both append modes follow it, and CreateNew reports the name
  // as taken. An empty `missing` or `over` stands for a refusal: AppendExisting needs the file,
  // CreateNew needs its absence.
  const Case cases[] = {
      {WriteMode::Replace, "replace", "new", "new", ELOOP},
      {WriteMode::Append, "append", "new", "oldnew", 0},
      {WriteMode::AppendExisting, "append existing", "", "oldnew", 0},
      {WriteMode::CreateNew, "create new", "new", "", EEXIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each mode gets its own name, since a mode that succeeds leaves its file behind for the next
    // round.
    const fs::path missing = dir.path() / ("missing " + std::string(c.name));
    try {
      UniqueFd fd = open_for_writing(missing, c.mode);
      write_all(fd.get(), "new");
      // Also catches a mode that should have refused: the file would hold "new" where the table
      // says "".
      EXPECT_EQ(bytes_of(missing), c.missing);
      EXPECT_EQ(fs::status(missing).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    } catch (const std::system_error& e) {
      EXPECT_EQ(c.missing, "") << e.what();
      EXPECT_EQ(e.code().value(), ENOENT);
    }
    write_bytes(existing, "old");
    try {
      UniqueFd fd = open_for_writing(existing, c.mode);
      write_all(fd.get(), "new");
      EXPECT_EQ(bytes_of(existing), c.over);
    } catch (const std::system_error& e) {
      EXPECT_EQ(c.over, "") << e.what();
      EXPECT_EQ(e.code().value(), EEXIST);
      EXPECT_EQ(bytes_of(existing), "old");
    }
    // Restored because the step above may have left "new" or "oldnew".
    write_bytes(existing, "old");
    try {
      // Nothing is written here: opening alone decides the case, and after a refusal the target
      // must still hold "old", so it was not truncated either.
      UniqueFd fd = open_for_writing(link, c.mode);
      EXPECT_EQ(c.link_error, 0);
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), c.link_error);
      EXPECT_EQ(bytes_of(existing), "old") << "the link's target is untouched";
    }
  }
}

TEST(ReadAndWriteAt, AtTheOffsetWithThePositionUnchanged) {
  TempDir dir;
  const fs::path file = dir.path() / "f";
  write_bytes(file, "0123456789");
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  // Overwrites two bytes in place: "0123456789" becomes "0123ab6789", still 10 bytes long.
  write_all_at(fd.get(), "ab", 4);
  char buffer[16] = {};
  EXPECT_EQ(read_some(fd.get(), buffer, 3), 3u) << "read from the start: the write moved nothing";
  EXPECT_EQ(std::string(buffer, 3), "012");
  // Asks for 16 bytes from offset 3, where only 10 - 3 = 7 remain; the count returned says how
  // much of the buffer is valid.
  EXPECT_EQ(read_at(fd.get(), buffer, sizeof buffer, 3), 7u) << "a short read at the end";
  EXPECT_EQ(std::string(buffer, 7), "3ab6789");
  // Offset 10 is the end of the file: reading there gives 0 and is no error, unlike the bad
  // descriptor below, which throws.
  EXPECT_EQ(read_at(fd.get(), buffer, sizeof buffer, 10), 0u);
  EXPECT_EQ(file_size(fd.get()), 10u);
  UniqueFd read_only(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_THROW(write_all_at(read_only.get(), "x", 0), std::system_error);
  EXPECT_THROW(read_at(-1, buffer, 1, 0), std::system_error);
  EXPECT_NO_THROW(sync_file_system(dir.path()));
  EXPECT_THROW(sync_file_system(dir.path() / "gone"), std::system_error);
}

}  // namespace
}  // namespace mb::test
