#pragma once
// The host's asynchronous runtime: a fixed set of worker threads taking tasks in order.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/platform/unique_function.hpp"

namespace mb {

class TaskPool {
 public:
  using Task = UniqueFunction<void()>;

  explicit TaskPool(unsigned workers = 4);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // A task that throws is logged and dropped; what it owned (a reply among them) is released, so a
  // reply it held answers with the no-answer text. The worker goes on with the next task.
  void spawn(Task task);

  // The process-wide pool, started on first use.
  static TaskPool& shared();
  // A small pool of its own for work that waits on the network (mail servers, outside services),
  // so a slow or hostile server never delays the file commands.
  static TaskPool& network();

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace mb
