#pragma once
// The host's asynchronous runtime: a fixed set of worker threads taking tasks in order.
#include "framework/platform/unique_function.hpp"
#include <utility>

#include "framework/platform/worker_queue.hpp"

namespace mb {

class TaskPool {
 public:
  using Task = UniqueFunction<void()>;

  explicit TaskPool(unsigned workers = 4) : queue_("task", workers) {}

  // A task that throws is logged and dropped; what it owned (a reply among them) is released, so a
  // reply it held answers with the no-answer text. The worker goes on with the next task.
  void spawn(Task task) { queue_.push(std::move(task)); }

  // The process-wide pool, started on first use.
  static TaskPool& shared();
  // A small pool of its own for work that waits on the network (mail servers, outside services),
  // so a slow or hostile server never delays the file commands.
  static TaskPool& network();

 private:
  WorkerQueue queue_;
};

}  // namespace mb
