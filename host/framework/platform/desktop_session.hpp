#pragma once
// The program as a client of the desktop's session manager (the session bus service
// org.gnome.SessionManager): the desktop's logout ends the program the way its close button
// does, and while the page holds typed content that is not saved the logout is held with an
// inhibitor that names the reason in the desktop's own logout dialog. Where the desktop offers no
// such service (no session bus, another desktop, a test display) nothing is held and nothing
// fails: the program then still saves on SIGTERM, which the window handles.
//
// Everything runs on the main loop: the bus's answers arrive there.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/platform/gref.hpp"

namespace mb {

class DesktopSession {
 public:
  // `end` is called once when the session ends (or the manager asks the program to stop): the
  // window saves and goes, then calls `ended`.
  DesktopSession(const std::string& app_id, std::function<void()> end);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // Holds the logout while unsaved content is held (the reason in her language), or lets it go.
  // `toplevel` is the window's X id, 0 when unknown.
  void hold_logout(bool held, const std::string& reason, unsigned toplevel);
  // The window has gone after an `end`: the manager may go on.
  void ended();

  // Whether the manager answered the registration (for tests and logs).
  bool registered() const { return !client_path_.empty(); }

 private:
  static void on_registered(GObject* source, GAsyncResult* result, gpointer self);
  static void on_inhibited(GObject* source, GAsyncResult* result, gpointer self);
  static void on_client_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                               GVariant* parameters, gpointer self);
  void respond(bool ok);
  void uninhibit();
  void inhibit_now(const std::string& reason, unsigned toplevel);

  std::string app_id_;
  std::function<void()> end_;
  GRef<GDBusConnection> bus_;
  GRef<GCancellable> cancel_;
  std::string client_path_;
  guint subscription_ = 0;
  bool ending_ = false;
  bool answered_end_ = false;
  // The inhibitor: wanted, asked for (its answer not in yet), and held (its cookie).
  bool wanted_ = false;
  bool asking_ = false;
  std::optional<guint32> cookie_;
};

}  // namespace mb
