/*
 * Builds the application's fixed context, and can do so on a short-lived thread with a larger
 * stack. The caller waits for that thread, so the job can live on its stack and needs no lock.
 * Errors cross back as text.
 */
#include "framework/commands/context.hpp"

#include "build_settings.hpp"
#include <pthread.h>

#include <stdexcept>

#include "framework/web/assets.hpp"
#include "framework/web/security_policy.hpp"


namespace mb {

AppContext generated_context() {
  AppContext ctx;
  ctx.security_policy = security_policy();
  if (!asset_at("/index.html")) throw std::runtime_error("the embedded interface has no entry page");
  return ctx;
}

namespace {
struct ContextJob {
  AppContext ctx;
  std::string error;
};

// An exception leaving a thread's start function would end the program, so its text is stored for
// the caller to throw again.
void* build(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->ctx = generated_context();
  } catch (const std::exception& e) {
    job->error = e.what();
  }
  return nullptr;
}
}  // namespace

AppContext build_context_on_thread() {
  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, build, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::runtime_error("unable to create thread with 8MiB stack");
  pthread_setname_np(thread, "context-create");
  pthread_join(thread, nullptr);
  // An empty text means success; the join above makes both fields complete before they are read.
  if (!job.error.empty())
    throw std::runtime_error("the generated application context failed during its creation: " + job.error);
  return job.ctx;
}

}  // namespace mb
