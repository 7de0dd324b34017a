#include "main_loop.hpp"

#include <glib.h>

namespace mb {

namespace {
gboolean run_once(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  return G_SOURCE_REMOVE;
}
void destroy_fn(gpointer data) { delete static_cast<std::function<void()>*>(data); }
}  // namespace

void post_main(std::function<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(fn)),
                             destroy_fn);
}

void answer_on_main(const Reply& reply, ojson value) {
  post_main([reply, v = std::move(value)]() mutable { reply.resolve(std::move(v)); });
}

void fail_on_main(const Reply& reply, std::string error) {
  post_main([reply, e = std::move(error)]() mutable { reply.reject(std::move(e)); });
}

}  // namespace mb
