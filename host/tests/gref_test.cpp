// Owning what GLib hands over: given up on every way out, and filled in straight from a call.
#include <glib.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "framework/platform/gref.hpp"
#include "sql_support.hpp"

namespace mb {
namespace {

// Bytes that count how often they were given up.
GBytes* counted_bytes(int* freed) {
  // The array is static because GBytes keeps the pointer without copying, and `sizeof` counts the
  // closing zero that a later `std::string` built from the bare pointer relies on.
  static const char kData[] = "bytes";
  return g_bytes_new_with_free_func(kData, sizeof kData, [](gpointer n) { ++*static_cast<int*>(n); }, freed);
}

TEST(GOwned, GivesTheValueUpOnceOnEveryWayOut) {
  int freed = 0;
  try {
    // The owner lives inside the try block, so unwinding must destroy it before the handler runs
    // and bring the count to 1.
    const GOwned<GBytes> bytes(counted_bytes(&freed));
    const std::string copy(static_cast<const char*>(g_bytes_get_data(bytes.get(), nullptr)));
    throw std::runtime_error("a copy that failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(freed, 1);

  GOwned<GBytes> first(counted_bytes(&freed));
  // The count carries on from 1, so a single release through `second` makes it 2.
  GOwned<GBytes> second = std::move(first);
  second.reset();
  EXPECT_EQ(freed, 2) << "moved, then given up once";
}

TEST(OutArg, TheCallFillsTheOwnerAndAnEarlierValueGoes) {
  test::TempDir dir;
  const std::string file = (dir.path() / "f").string();
  GOwned<char> text;
  gsize length = 0;
  GOwned<GError> error;
  EXPECT_FALSE(g_file_get_contents(file.c_str(), out_arg(text), &length, out_arg(error)));
  ASSERT_TRUE(error);
  EXPECT_TRUE(g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT));
  EXPECT_FALSE(text);

  test::write_bytes(dir.path() / "f", "content");
  // `error` still holds the failure of the first read. A successful GLib call leaves its error
  // argument untouched, so only `out_arg` can have emptied it.
  ASSERT_TRUE(g_file_get_contents(file.c_str(), out_arg(text), &length, out_arg(error)));
  EXPECT_EQ(std::string(text.get(), length), "content");
  EXPECT_FALSE(error) << "the earlier error went with the call that filled nothing";
}

}  // namespace
}  // namespace mb
