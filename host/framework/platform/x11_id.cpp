/*
 * Asks GDK for the X id only after checking the backend, so a null widget gives 0 too.
 */
#include "framework/platform/x11_id.hpp"

#include <gdk/gdkx.h>

namespace mb {

unsigned x11_window_id(GtkWidget* window) {
  GdkWindow* gdk = window ? gtk_widget_get_window(window) : nullptr;
  if (gdk && GDK_IS_X11_WINDOW(gdk)) return static_cast<unsigned>(gdk_x11_window_get_xid(gdk));
  return 0;
}

}  // namespace mb
