#pragma once
// The window's size and place. A first start sizes the window to the screen it opens on (the
// configured size, at most 90 % of the monitor's work area, centred in it); after that the size
// and place she gave it are kept in a small file and brought back, pulled inside the work area of
// the monitor they fall on (a screen unplugged or smaller since must not leave it out of reach).
#include <filesystem>
#include <optional>

namespace mb {

struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowRect&) const = default;
};

struct WindowPlacement {
  WindowRect rect;
  bool maximized = false;
};

// The least size the window may take on that work area: the configured minimum, less where the
// work area itself is smaller (a window larger than the screen would hide its own edges).
WindowRect least_size(const WindowRect& work_area, int min_width, int min_height);

WindowRect first_window_rect(const WindowRect& work_area, int width, int height, int min_width, int min_height);

WindowRect restored_window_rect(const WindowRect& saved, const WindowRect& work_area, int min_width, int min_height);

// Missing, unreadable or nonsensical (no size) files give nothing: the window then opens as at
// the first start.
std::optional<WindowPlacement> load_window_placement(const std::filesystem::path& file);
// Written whole to a temporary file first, then renamed: a crash leaves the old file or the new.
void save_window_placement(const std::filesystem::path& file, const WindowPlacement& placement);

}  // namespace mb
