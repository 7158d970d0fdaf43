#include "core/concurrency/background_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/concurrency/testing_seam.h"

namespace pel::concurrency {
namespace {

TEST(BackgroundTask, RunsOnAThreadOfItsOwnAndHandsOnItsFailure) {
  const std::size_t before = threadsStarted();
  std::thread::id ranOn;
  BackgroundTask task([&ranOn] {
    ranOn = std::this_thread::get_id();
    throw std::runtime_error("disk gone");
  });
  EXPECT_THROW(
      {
        try {
          task.wait();
        } catch (const std::runtime_error& error) {
          EXPECT_EQ(std::string(error.what()), "disk gone");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_EQ(threadsStarted(), before + 1);
  task.wait();  // told once
}

// Without a thread to be had, the work is done before the constructor returns, on the caller's
// thread, and its failure still reaches wait().
TEST(BackgroundTask, WithoutAThreadTheWorkIsDoneAtOnce) {
  failThreadStartsAfter(0);
  std::atomic<bool> done{false};
  std::thread::id ranOn;
  BackgroundTask task([&] {
    ranOn = std::this_thread::get_id();
    done = true;
    throw std::runtime_error("no room");
  });
  failThreadStartsAfter(-1);
  EXPECT_TRUE(done);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_THROW(task.wait(), std::runtime_error);
}

TEST(BackgroundTask, AnUnwaitedTaskIsWaitedForAtItsEnd) {
  std::atomic<bool> done{false};
  {
    BackgroundTask task([&done] { done = true; });
  }
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace pel::concurrency
