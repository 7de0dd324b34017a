// The data folder's lock as a later start meets it: held by a program that is closing, it is
// waited for, a bounded time. The name on the session bus is left out (an id that cannot be one),
// so the lock decides alone; the real window's test covers the bus.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "framework/platform/single_instance.hpp"

namespace mb {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr const char* kNoBusId = "not an application id";

class SingleInstanceLock : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mb-instance-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    holder_ = ::open((folder_ / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(holder_, LOCK_EX), 0);
  }
  void TearDown() override {
    if (holder_ >= 0) ::close(holder_);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
  int holder_ = -1;
};

TEST_F(SingleInstanceLock, AProgramThatDoesNotEndWithinTheWaitIsLeftAlone) {
  const auto start = Clock::now();
  const auto instance = SingleInstance::claim(kNoBusId, folder_, 300ms);
  EXPECT_EQ(instance->role(), SingleInstance::Role::not_ended);
  EXPECT_GE(Clock::now() - start, 300ms);
}

TEST_F(SingleInstanceLock, AStartGoesOnOnceTheClosingProgramHasEnded) {
  Clock::time_point ended;
  std::thread ending([this, &ended] {
    std::this_thread::sleep_for(200ms);
    ended = Clock::now();
    ::close(holder_);
    holder_ = -1;
  });
  const auto start = Clock::now();
  const auto instance = SingleInstance::claim(kNoBusId, folder_, 60s);
  const auto claimed = Clock::now();
  ending.join();
  EXPECT_EQ(instance->role(), SingleInstance::Role::primary);
  EXPECT_GE(claimed - start, 150ms);
  // Soon after the lock was let go, measured from then: not at the end of the wait.
  EXPECT_LT(claimed - ended, 2s);
  // And it holds the lock now: the next start waits for it in turn.
  EXPECT_EQ(SingleInstance::claim(kNoBusId, folder_, 100ms)->role(), SingleInstance::Role::not_ended);
}

}  // namespace
}  // namespace mb
