#pragma once
// The X window id of a GTK window, for services that name a window by it (the session manager's
// inhibitor). Apart from the window's code: X11's headers define names (Below, None, Status…)
// that clash with ours.
#include <gtk/gtk.h>

namespace mb {

// 0 when the window is not shown yet or the display is not X11.
unsigned x11_window_id(GtkWidget* window);

}  // namespace mb
