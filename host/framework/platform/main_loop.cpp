#include "framework/platform/main_loop.hpp"

#include <glib.h>

#include <exception>
#include <iostream>

namespace mb {

namespace {
using Job = UniqueFunction<void()>;
gboolean run_once(gpointer data) {
  // The main loop's catch-all: an exception must not leave through GLib, which would end the process.
  try {
    (*static_cast<Job*>(data))();
  } catch (const std::exception& e) {
    std::cerr << "[main-loop] unexpected failure: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "[main-loop] unexpected failure of an unknown kind\n";
  }
  return G_SOURCE_REMOVE;
}
void destroy_fn(gpointer data) { delete static_cast<Job*>(data); }
}  // namespace

void post_main(UniqueFunction<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, new Job(std::move(fn)), destroy_fn);
}

}  // namespace mb
