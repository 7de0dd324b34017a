// The worker loop behind the task pools and the database connections: order, concurrency, and an
// end that runs everything still queued.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include "framework/platform/worker_queue.hpp"

namespace mb {
namespace {

TEST(WorkerQueue, OneWorkerKeepsTheOrderAndTheEndRunsWhatIsStillQueued) {
  std::vector<int> ran;  // written by the one worker only, read after it is joined
  std::promise<void> release;
  {
    WorkerQueue queue("test", 1);
    queue.push([held = release.get_future()]() mutable { held.wait(); });
    for (int i = 0; i < 100; ++i) queue.push([&ran, i] { ran.push_back(i); });
    // Queued by a task while the queue is ending: still run before the threads are joined.
    queue.push([&] { queue.push([&ran] { ran.push_back(100); }); });
    queue.push([] { throw std::runtime_error("logged and dropped"); });
    release.set_value();
  }
  std::vector<int> expected;
  for (int i = 0; i <= 100; ++i) expected.push_back(i);
  EXPECT_EQ(ran, expected);
}

TEST(WorkerQueue, EveryWorkerTakesTasksAtOnce) {
  constexpr int kWorkers = 3;
  std::mutex mutex;
  std::condition_variable arrived;
  int waiting = 0;
  int met = 0;
  {
    WorkerQueue queue("test", kWorkers);
    for (int i = 0; i < kWorkers; ++i)
      queue.push([&] {
        std::unique_lock lock(mutex);
        ++waiting;
        arrived.notify_all();
        // Each task waits for the others: with fewer threads than tasks they would never meet.
        if (arrived.wait_for(lock, std::chrono::seconds(30), [&] { return waiting == kWorkers; })) ++met;
      });
  }
  EXPECT_EQ(met, kWorkers);
}

}  // namespace
}  // namespace mb
