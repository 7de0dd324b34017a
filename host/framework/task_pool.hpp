#pragma once
// The host's asynchronous runtime: a fixed set of worker threads taking tasks in order.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mb {

class TaskPool {
 public:
  explicit TaskPool(unsigned workers = 4);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void spawn(std::function<void()> task);

  // The process-wide pool, started on first use.
  static TaskPool& shared();
  // A small pool of its own for work that waits on the network (mail servers, outside services),
  // so a slow or hostile server never delays the file commands.
  static TaskPool& network();

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace mb
