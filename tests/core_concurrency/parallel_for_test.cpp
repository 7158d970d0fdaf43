#include "core/concurrency/parallel_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/concurrency/testing_seam.h"
#include "core/concurrency/thread_policy.h"
#include "core/errors/runtime_error.h"

namespace pel::concurrency {
namespace {

struct LoopCase {
  std::size_t count;
  std::size_t threads;
};

TEST(ParallelFor, RunsEveryItemOnceWhateverTheThreads) {
  const std::vector<LoopCase> cases{{0, 1}, {0, 4},    {1, 1},    {1, 4},   {2, 2},
                                    {3, 8}, {1000, 1}, {1000, 3}, {1000, 8}};
  for (const LoopCase& c : cases) {
    std::vector<std::atomic<int>> runs(c.count);
    parallelFor(c.count, c.threads, [&](std::size_t item) { runs.at(item).fetch_add(1); });
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(runs[i].load(), 1) << "item " << i << " of " << c.count << " on " << c.threads << " threads";
    }
  }
}

// Nothing to share, or one thread to share it: the items run on the calling thread, in order,
// and no thread is started at all.
TEST(ParallelFor, StartsNoThreadForOneThreadOrFewerThanTwoItems) {
  const std::vector<LoopCase> cases{{0, 8}, {1, 8}, {50, 1}, {50, 0}};
  for (const LoopCase& c : cases) {
    const std::size_t before = threadsStarted();
    std::vector<std::size_t> order;
    std::set<std::thread::id> ranOn;
    parallelFor(c.count, c.threads, [&](std::size_t item) {
      order.push_back(item);
      ranOn.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(threadsStarted(), before) << c.count << " items on " << c.threads << " threads";
    EXPECT_EQ(order.size(), c.count);
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
    if (c.count > 0) {
      EXPECT_EQ(ranOn, std::set{std::this_thread::get_id()});
    }
  }
}

// Each item waits until every thread holds one: the loop really runs them side by side.
TEST(ParallelFor, SharesTheItemsAmongTheThreads) {
  constexpr std::size_t kThreads = 3;
  std::mutex mutex;
  std::set<std::thread::id> ranOn;
  std::atomic<std::size_t> arrived{0};
  parallelFor(kThreads, kThreads, [&](std::size_t) {
    {
      const std::lock_guard lock(mutex);
      ranOn.insert(std::this_thread::get_id());
    }
    arrived.fetch_add(1);
    while (arrived.load() < kThreads) std::this_thread::yield();
  });
  EXPECT_EQ(ranOn.size(), kThreads);
}

TEST(ParallelFor, TheLowestFailingItemsExceptionReachesTheCaller) {
  for (const std::size_t threads : {1, 2, 8}) {
    std::atomic<int> ran{0};
    try {
      parallelFor(100, threads, [&](std::size_t item) {
        ran.fetch_add(1);
        if (item == 7 || item == 60) throw std::runtime_error("item " + std::to_string(item));
      });
      ADD_FAILURE() << "no exception on " << threads << " threads";
    } catch (const std::runtime_error& error) {
      // Item 60 may fail first on another thread, but item 7 is always begun, as items are
      // taken in order: its failure is the one reported.
      EXPECT_STREQ(error.what(), "item 7") << threads << " threads";
    }
    if (threads == 1) {
      EXPECT_EQ(ran.load(), 8);
    }
  }
}

// A thread the system refuses is the caller's error, with the system's reason, once the
// threads that did start are joined; the process goes on.
TEST(ParallelFor, AThreadTheSystemRefusesIsTheCallersError) {
  for (const long allowed : {0L, 1L}) {
    failThreadStartsAfter(allowed);
    std::atomic<int> ran{0};
    try {
      parallelFor(100, 4, [&](std::size_t) { ran.fetch_add(1); });
      ADD_FAILURE() << "no error with " << allowed << " threads allowed";
    } catch (const RuntimeError& error) {
      EXPECT_NE(std::string(error.what()).find("cannot start a thread"), std::string::npos) << error.what();
      EXPECT_EQ(error.systemError(), EAGAIN);
    }
    failThreadStartsAfter(-1);
  }
  std::atomic<int> ran{0};
  parallelFor(100, 4, [&](std::size_t) { ran.fetch_add(1); });
  EXPECT_EQ(ran.load(), 100);
}

TEST(ThreadPolicy, OneThreadBelowTheThresholdThenOneMorePerStretchUpToTheCount) {
  EXPECT_GE(threadCount(), 1U);
  EXPECT_LE(threadCount(), 8U);
  const auto most = [](std::size_t threads) { return std::min(threads, threadCount()); };
  EXPECT_EQ(threadsFor(0), 1U);
  EXPECT_EQ(threadsFor(kParallelFromBytes - 1), 1U);
  EXPECT_EQ(threadsFor(kParallelFromBytes), most(2));
  EXPECT_EQ(threadsFor(kParallelFromBytes + kBytesPerThread - 1), most(2));
  EXPECT_EQ(threadsFor(kParallelFromBytes + kBytesPerThread), most(3));
  EXPECT_EQ(threadsFor(kParallelFromBytes + 3 * kBytesPerThread), most(5));
  EXPECT_EQ(threadsFor(std::uintmax_t{1} << 40), threadCount());
  // Never fewer threads for a larger file.
  std::size_t before = 1;
  for (std::uintmax_t bytes = 0; bytes < (std::uintmax_t{64} << 20); bytes += std::uintmax_t{1} << 19) {
    EXPECT_GE(threadsFor(bytes), before) << bytes;
    before = threadsFor(bytes);
  }
}

}  // namespace
}  // namespace pel::concurrency
