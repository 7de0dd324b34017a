/*
 * Works out where the window goes and keeps that place in a key file between runs. Both ways of
 * sizing, the first start and the restored one, share the same least size as their floor and
 * settle the size before the position, which depends on it. Loading gives either a usable
 * placement or nothing, which is how a caller chooses between the two.
 */
#include "framework/platform/window_geometry.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "framework/platform/gref.hpp"

namespace mb {

namespace {

constexpr const char* kGroup = "window";
// What the window may take of the work area at a first start: room is left around it, so that it
// reads as a window and its frame stays on screen.
constexpr double kFirstShare = 0.9;

// When low exceeds high, low wins, where std::clamp would be undefined. This can happen for a
// position if the window is larger than the work area.
int clamp_to(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

WindowRect least_size(const WindowRect& work_area, int min_width, int min_height) {
  // A minimum of 800 on a work area 600 wide gives 600; the outer max keeps at least 1 even for an
  // empty area.
  return {0, 0, std::max(1, std::min(min_width, work_area.width)), std::max(1, std::min(min_height, work_area.height))};
}

WindowRect first_window_rect(const WindowRect& work_area, int width, int height, int min_width, int min_height) {
  const WindowRect least = least_size(work_area, min_width, min_height);
  WindowRect r;
  // The least size is applied last, so it may exceed the 90 % share. With a 1000 x 800 area at
  // 0,0, a wanted 1200 x 600 and a minimum of 400 x 300, the result is 900 x 600 at 50,100.
  r.width = std::max(least.width, std::min(width, static_cast<int>(work_area.width * kFirstShare)));
  r.height = std::max(least.height, std::min(height, static_cast<int>(work_area.height * kFirstShare)));
  r.x = work_area.x + std::max(0, (work_area.width - r.width) / 2);
  r.y = work_area.y + std::max(0, (work_area.height - r.height) / 2);
  return r;
}

WindowRect restored_window_rect(const WindowRect& saved, const WindowRect& work_area, int min_width, int min_height) {
  const WindowRect least = least_size(work_area, min_width, min_height);
  WindowRect r;
  r.width = clamp_to(saved.width, least.width, std::max(least.width, work_area.width));
  r.height = clamp_to(saved.height, least.height, std::max(least.height, work_area.height));
  // The furthest position depends on the width already clamped. A window 800 wide saved at x =
  // 1800 comes back at 1366 - 800 = 566 on an area 1366 wide that starts at 0.
  r.x = clamp_to(saved.x, work_area.x, work_area.x + work_area.width - r.width);
  r.y = clamp_to(saved.y, work_area.y, work_area.y + work_area.height - r.height);
  return r;
}

std::optional<WindowPlacement> load_window_placement(const std::filesystem::path& file) {
  const GOwned<GKeyFile> owned(g_key_file_new());
  GKeyFile* keys = owned.get();
  if (!g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
  GOwned<GError> error;
  WindowPlacement p;
  int* fields[] = {&p.rect.x, &p.rect.y, &p.rect.width, &p.rect.height};
  const char* names[] = {"x", "y", "width", "height"};
  // The names and fields pair by index. The loop stops at the first error, because GLib must not
  // be handed an error that is already set.
  for (int i = 0; i < 4 && !error; ++i) *fields[i] = g_key_file_get_integer(keys, kGroup, names[i], out_arg(error));
  if (error || p.rect.width <= 0 || p.rect.height <= 0) return std::nullopt;
  // No error is asked for, so a missing or malformed value counts as not maximized and the
  // rectangle is still used.
  p.maximized = g_key_file_get_boolean(keys, kGroup, "maximized", nullptr);
  return p;
}

void save_window_placement(const std::filesystem::path& file, const WindowPlacement& placement) {
  // Starts from an empty key file, so anything else the old file held is not carried over.
  const GOwned<GKeyFile> owned(g_key_file_new());
  GKeyFile* keys = owned.get();
  g_key_file_set_integer(keys, kGroup, "x", placement.rect.x);
  g_key_file_set_integer(keys, kGroup, "y", placement.rect.y);
  g_key_file_set_integer(keys, kGroup, "width", placement.rect.width);
  g_key_file_set_integer(keys, kGroup, "height", placement.rect.height);
  g_key_file_set_boolean(keys, kGroup, "maximized", placement.maximized);
  GOwned<GError> error;
  // g_key_file_save_to_file writes a temporary file and renames it over the old one.
  if (!g_key_file_save_to_file(keys, file.c_str(), out_arg(error)))
    std::fprintf(stderr, "[window] the window's size could not be kept: %s\n", error ? error->message : "");
}

}  // namespace mb
