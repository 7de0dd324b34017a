/*
 * Threads share one deque: push adds at the back under the mutex and wakes one sleeper, while work
 * takes from the front and runs the task with the mutex released, so a task may itself push.
 */
#include "framework/platform/worker_queue.hpp"

#include <exception>
#include <iostream>
#include <utility>

namespace mb {

WorkerQueue::WorkerQueue(std::string tag, unsigned workers) : tag_(std::move(tag)) {
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

WorkerQueue::~WorkerQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerQueue::push(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void WorkerQueue::work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Empty after the wait means stopping_ is set; a stop with tasks left keeps draining, and
      // the destructor's joins wait for that.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& e) {
      std::cerr << "[" << tag_ << "] unexpected failure: " << e.what() << "\n";
    } catch (...) {
      std::cerr << "[" << tag_ << "] unexpected failure of an unknown kind\n";
    }
  }
}

}  // namespace mb
