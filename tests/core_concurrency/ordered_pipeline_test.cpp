/*
 * Sends numbered items through the pipeline's three steps: next fills in an item or returns false
 * at the end, make turns it into a result, and take receives the results in item order. Counters
 * captured by the steps show the order, the threads used, how far next runs ahead of take, and
 * where the stream stops after an exception. Refused threads come from a switch outside the
 * pipeline, which has to be set back before ordinary runs work again.
 */
#include "core/concurrency/ordered_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/concurrency/testing_seam.h"
#include "core/errors/runtime_error.h"

namespace pel::concurrency {
namespace {

struct PipelineCase {
  std::size_t items;
  std::size_t threads;
  std::size_t window;
};

// Items 0 ... n-1 made into their text, the later ones faster, so that results come out of
// order unless the pipeline puts them back in it.
std::vector<std::string> throughPipeline(const PipelineCase& c) {
  // Neither next nor taken has a lock, so this relies on calls of the same step never overlapping
  // and on all work being over when the pipeline returns.
  std::size_t next = 0;
  std::vector<std::string> taken;
  orderedPipeline<std::size_t, std::string>(
      c.threads, c.window,
      [&](std::size_t& item) {
        if (next == c.items) return false;
        item = next++;
        return true;
      },
      [&](const std::size_t& item, std::string& result) {
        // Items 0, 5, 10 and so on yield first, which gives a later item on another thread the
        // chance to finish before them.
        if (item % 5 == 0) std::this_thread::yield();
        result = "item " + std::to_string(item);
      },
      [&](const std::string& result) { taken.push_back(result); });
  return taken;
}

TEST(OrderedPipeline, TakesTheResultsInTheOrderOfTheItems) {
  const std::vector<PipelineCase> cases{{0, 1, 1},   {0, 4, 8},   {1, 1, 1},   {1, 4, 8},  {2, 2, 1},
                                        {500, 1, 1}, {500, 2, 2}, {500, 4, 8}, {500, 8, 3}};
  for (const PipelineCase& c : cases) {
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < c.items; ++i) expected.push_back("item " + std::to_string(i));
    EXPECT_EQ(throughPipeline(c), expected)
        << c.items << " items, " << c.threads << " threads, window " << c.window;
  }
}

TEST(OrderedPipeline, StartsNoThreadForOneThread) {
  const std::size_t before = threadsStarted();
  std::vector<std::thread::id> ranOn;
  std::size_t next = 0;
  orderedPipeline<std::size_t, std::size_t>(
      1, 4,
      [&](std::size_t& item) {
        ranOn.push_back(std::this_thread::get_id());
        item = next;
        // True for items 0 to 9 and false on the eleventh call, whose item 10 is neither made nor
        // taken.
        return next++ < 10;
      },
      [&](const std::size_t& item, std::size_t& result) {
        ranOn.push_back(std::this_thread::get_id());
        result = item;
      },
      [&](const std::size_t&) { ranOn.push_back(std::this_thread::get_id()); });
  EXPECT_EQ(threadsStarted(), before);
  EXPECT_EQ(ranOn, std::vector(ranOn.size(), std::this_thread::get_id()));
  // Eleven calls of next, the last one ending the stream, plus ten each of make and take.
  EXPECT_EQ(ranOn.size(), 11U + 20U);
}

// No more items are begun than the window holds ahead of the oldest one not yet taken.
TEST(OrderedPipeline, KeepsNoMoreThanTheWindowUnderWay) {
  for (const std::size_t window : {4, 6}) {
    std::size_t next = 0;
    // Atomic because next reads it while take may be adding to it on another thread.
    std::atomic<std::size_t> taken{0};
    std::size_t mostAhead = 0;
    orderedPipeline<std::size_t, std::size_t>(
        4, window,
        [&](std::size_t& item) {
          if (next == 300) return false;
          // Measured before the new item is counted, and that item must still fit: with a window
          // of 4 at most 3 may be ahead here, hence the strict comparison below.
          mostAhead = std::max(mostAhead, next - taken.load());
          item = next++;
          return true;
        },
        [](const std::size_t& item, std::size_t& result) { result = item; },
        [&](const std::size_t&) { taken.fetch_add(1); });
    EXPECT_LT(mostAhead, window) << "window " << window;
    EXPECT_EQ(taken.load(), 300U);
  }
}

// Which of the three steps throws, and at which item.
struct FailureCase {
  const char* step;
  std::size_t threads;
};

TEST(OrderedPipeline, AnExceptionOfAnyStepReachesTheCallerAndStopsTheStream) {
  const std::vector<FailureCase> cases{{"next", 1}, {"next", 4}, {"make", 1},
                                       {"make", 4}, {"take", 1}, {"take", 4}};
  for (const FailureCase& c : cases) {
    const std::string step = c.step;
    std::size_t next = 0;
    std::size_t taken = 0;
    // The next step passes the number of items begun so far, so it throws before item 40 is handed
    // out; make and take throw while handling item 40 itself.
    const auto failAt = [&](const std::string& here, std::size_t item) {
      if (here == step && item == 40) throw std::runtime_error(step + " failed");
    };
    try {
      orderedPipeline<std::size_t, std::size_t>(
          c.threads, 8,
          [&](std::size_t& item) {
            failAt("next", next);
            if (next == 1000) return false;
            item = next++;
            return true;
          },
          [&](const std::size_t& item, std::size_t& result) {
            failAt("make", item);
            result = item;
          },
          [&](const std::size_t& result) {
            failAt("take", result);
            ++taken;
          });
      ADD_FAILURE() << step << " on " << c.threads << " threads: no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), step + " failed") << c.threads << " threads";
    }
    // The stream stopped: nothing after the failing item was taken, and little was begun.
    EXPECT_LE(taken, 40U) << step << " on " << c.threads << " threads";
    // With items 0 to 39 taken, a window of 8 lets 40 to 47 begin, so next can reach 48 at most.
    EXPECT_LT(next, 40U + 8U + 1U) << step << " on " << c.threads << " threads";
  }
}

TEST(OrderedPipeline, AThreadTheSystemRefusesIsTheCallersError) {
  // The refusal comes either at the very first start or after two threads have already been
  // started.
  for (const long allowed : {0L, 2L}) {
    failThreadStartsAfter(allowed);
    try {
      throughPipeline({100, 4, 8});
      ADD_FAILURE() << "no error with " << allowed << " threads allowed";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.systemError(), EAGAIN) << error.what();
    }
    // Minus one lifts the limit; left in place, it would also fail the full run below.
    failThreadStartsAfter(-1);
  }
  EXPECT_EQ(throughPipeline({100, 4, 8}).size(), 100U);
}

}  // namespace
}  // namespace pel::concurrency
