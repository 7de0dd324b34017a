/*
 * Hands a job to GLib's default main context: the job moves to the heap, run_once calls it, and
 * destroy_fn frees it.
 */
#include "main_loop.hpp"

#include <glib.h>

namespace mb {

namespace {
using Job = UniqueFunction<void()>;
gboolean run_once(gpointer data) {
  (*static_cast<Job*>(data))();
  return G_SOURCE_REMOVE;
}
void destroy_fn(gpointer data) { delete static_cast<Job*>(data); }
}  // namespace

void post_main(UniqueFunction<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, new Job(std::move(fn)), destroy_fn);
}

}  // namespace mb
