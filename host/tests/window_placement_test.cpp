// The window's first size on the screens a childminder's computer has, the size and place she
// gave it brought back inside the screen, and the file that keeps them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "framework/platform/window_geometry.hpp"

namespace mb {
namespace {

// Configured and minimum sizes handed to the functions under test. They lie close enough together
// that the 90 % limit falls below the minimum on small screens.
constexpr int kWidth = 1440, kHeight = 900, kMinWidth = 1024, kMinHeight = 720;

struct FirstCase {
  const char* screen;
  WindowRect work_area;
  WindowRect expected;
};

TEST(WindowPlacement, AFirstWindowTakesAtMostNinetyPercentOfTheWorkAreaCentredAndNeverLessThanItsMinimum) {
  // With the 32-pixel bar, 90 % of 1366 is 1229.4, cut to 1229, and (1366 - 1229) / 2 gives x =
  // 68. 90 % of 736 is only 662, so the minimum 720 wins, and y = 32 + (736 - 720) / 2 = 40. In
  // the last case the work area caps even the minimum.
  const FirstCase cases[] = {
      {"a large screen: the configured size, centred", {0, 0, 1920, 1080}, {240, 90, 1440, 900}},
      {"1280×800: 90 % wide, the minimum height", {0, 0, 1280, 800}, {64, 40, 1152, 720}},
      {"1366×768 under a 32-pixel top bar", {0, 32, 1366, 736}, {68, 40, 1229, 720}},
      {"a second monitor to the right", {1920, 0, 1280, 1024}, {1984, 62, 1152, 900}},
      {"a work area below the minimum: the whole of it", {0, 0, 1024, 700}, {0, 0, 1024, 700}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_window_rect(c.work_area, kWidth, kHeight, kMinWidth, kMinHeight), c.expected) << c.screen;
  }
}

TEST(WindowPlacement, ASavedPlaceIsPulledInsideTheWorkAreaAndASavedSizeKeptWithinIt) {
  const WindowRect screen{0, 0, 1920, 1080};
  struct Case {
    const char* what;
    // The size is settled before the place: 1400 wide on a 1920 screen leaves x at most 1920 -
    // 1400 = 520.
    WindowRect saved, area, expected;
  } cases[] = {
      {"inside: kept as it was", {100, 80, 1300, 850}, screen, {100, 80, 1300, 850}},
      {"off the right edge (a monitor gone)", {3000, 100, 1400, 900}, screen, {520, 100, 1400, 900}},
      {"above the top bar", {10, 0, 1200, 800}, {0, 32, 1920, 1048}, {10, 32, 1200, 800}},
      {"larger than the smaller screen it now opens on", {0, 0, 2000, 1500}, {0, 0, 1280, 800}, {0, 0, 1280, 800}},
      {"smaller than the minimum", {50, 50, 500, 400}, screen, {50, 50, 1024, 720}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(restored_window_rect(c.saved, c.area, kMinWidth, kMinHeight), c.expected) << c.what;
  }
}

TEST(WindowPlacement, TheFileKeepsSizePlaceAndMaximizedAndAnUnreadableOneGivesNothing) {
  // mkdtemp writes the folder's name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/mb-window-XXXXXX";
  const std::filesystem::path folder = ::mkdtemp(pattern);
  const auto file = folder / "window.ini";
  EXPECT_FALSE(load_window_placement(file).has_value());

  // The negative x must come back unchanged: fitting a place to the screen belongs to restoring,
  // not to the file.
  save_window_placement(file, {{-20, 40, 1300, 760}, true});
  const auto read = load_window_placement(file);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->rect, (WindowRect{-20, 40, 1300, 760}));
  EXPECT_TRUE(read->maximized);

  // No key file at all, a width of zero, and a place without y and height: each rejects the whole
  // file rather than giving a partly filled rectangle.
  for (const char* text : {"not a key file\x01", "[window]\nx=1\ny=2\nwidth=0\nheight=700\n", "[window]\nx=1\nwidth=900\n"}) {
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_FALSE(load_window_placement(file).has_value()) << text;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mb
