#include "framework/platform/task_pool.hpp"

#include <exception>
#include <iostream>

namespace mb {

TaskPool::TaskPool(unsigned workers) {
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void TaskPool::spawn(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void TaskPool::work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // The one catch-all of the worker threads: an exception leaving a task must never end the process.
    try {
      task();
    } catch (const std::exception& e) {
      std::cerr << "[task] unexpected failure: " << e.what() << "\n";
    } catch (...) {
      std::cerr << "[task] unexpected failure of an unknown kind\n";
    }
  }
}

TaskPool& TaskPool::shared() {
  static TaskPool pool(8);
  return pool;
}

TaskPool& TaskPool::network() {
  static TaskPool pool(4);
  return pool;
}

}  // namespace mb
