#pragma once
// Worker threads that take tasks in the order they were queued: the loop behind the shared task
// pools and behind each database connection. A task that throws is logged under the queue's tag and
// dropped (what it owned, a reply among them, is released with it), and its thread goes on with the
// next one: this is the one catch-all of these threads, so no exception ends the process.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/platform/unique_function.hpp"

namespace mb {

class WorkerQueue {
 public:
  using Task = UniqueFunction<void()>;

  // `tag` names the queue in the log ("task", "sql").
  WorkerQueue(std::string tag, unsigned workers);
  // Runs every task still queued, those they queue included, then joins the threads.
  ~WorkerQueue();
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  void push(Task task);

 private:
  void work();

  const std::string tag_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  bool stopping_ = false;
  // Last: the threads start once everything they use exists.
  std::vector<std::thread> threads_;
};

}  // namespace mb
