/*
 * Feeds histories to runHistory and fails when one breaks an invariant. One test draws its
 * histories from seeds and cuts a broken one down with shrunk before printing it as C++ text; the
 * other runs short fixed histories over one small file. Both start around the evening of 31
 * December 2026, so that passes cross into a new day, month and year. The random builder follows
 * the clock in the same way as runHistory, which keeps added lines near the moment they are added.
 */
#include "tests/core_notify/notify_history.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "core/calendar/calendar.h"

namespace pel::testing {
namespace {

using notify::wallMinute;

const notify::WallMinute kNewYearsEve = wallMinute(daysFromCivil({2026, 12, 31}), 20 * 60);

// The twelve seeds are fixed, so the lines depend on `now` alone. With the repeated first line the
// file has thirteen.
std::vector<std::string> everyKind(notify::WallMinute now) {
  std::vector<std::string> lines;
  for (unsigned long long i = 0; i < 12; ++i) lines.push_back(generatedLine(i * 7919 + 1, now));
  lines.push_back(lines.front());  // two identical lines are two reminders
  return lines;
}

// A random history: mostly a pass a minute, with every other step now and then.
std::vector<HistoryStep> randomHistory(std::mt19937_64& draw, notify::WallMinute start, std::size_t length) {
  std::vector<HistoryStep> steps;
  // The clock as runHistory will have it at this step. If the two drifted apart, generatedLine
  // would date added lines around the wrong moment.
  notify::WallMinute now = start;
  for (std::size_t i = 0; i < length; ++i) {
    HistoryStep step;
    // One roll from 0 to 99 picks the step, and the width of each band is its share in percent: 55
    // for a pass, 7 for a jump, 3 for a step back, and so on up to 100.
    const unsigned roll = static_cast<unsigned>(draw() % 100);
    if (roll < 55) {
      step.kind = HistoryStep::pass;
    } else if (roll < 62) {
      step.kind = HistoryStep::jump;
      step.value = 2 + static_cast<long long>(draw() % 300);
    } else if (roll < 65) {
      step.kind = HistoryStep::back;
      // One time in three exactly 60 minutes, otherwise 0 to 2999, which is a little over two
      // days.
      step.value = draw() % 3 == 0 ? 60 : static_cast<long long>(draw() % 3000);  // a repeated hour, or more
    } else if (roll < 68) {
      step.kind = HistoryStep::jump;
      // The 60 minutes that are skipped and the one that a pass would have moved anyway.
      step.value = 61;  // a skipped hour
    } else if (roll < 72) {
      step.kind = HistoryStep::samePass;
    } else if (roll < 76) {
      step.kind = HistoryStep::failingPass;
    } else if (roll < 85) {
      step.kind = HistoryStep::addLine;
      step.line = generatedLine(draw(), now);
    } else if (roll < 89) {
      step.kind = HistoryStep::removeLine;
      step.value = static_cast<long long>(draw() % 1000);
    } else if (roll < 94) {
      step.kind = HistoryStep::shuffle;
      step.value = static_cast<long long>(draw() % 100000);
    } else if (roll < 97) {
      step.kind = HistoryStep::loseRecord;
    } else {
      step.kind = HistoryStep::damageRecord;
    }
    // These moves must match those in runHistory. The other kinds leave the clock alone.
    if (step.kind == HistoryStep::pass || step.kind == HistoryStep::failingPass) now += 1;
    if (step.kind == HistoryStep::jump) now += step.value;
    if (step.kind == HistoryStep::back) now -= step.value;
    steps.push_back(step);
  }
  return steps;
}

// Passes, clock moves (forward, back, a daylight saving hour either way), edits of the file and
// losses of the record in random orders: after every pass, each occurrence due is told, once,
// at or after its moment, never from an earlier day, never older than a lost record allows.
TEST(NotifyHistory, RandomHistoriesKeepEveryOccurrenceToldExactlyOnce) {
  // With the variable set, one run is made with that seed; otherwise twelve runs take consecutive
  // seeds. Text that does not start with a number reads as 0.
  const char* const given = std::getenv("PEL_NOTIFY_SEED");
  const unsigned long long first = given != nullptr ? std::strtoull(given, nullptr, 10) : 20270105;
  const int runs = given != nullptr ? 1 : 12;
  for (int run = 0; run < runs; ++run) {
    const unsigned long long seed = first + static_cast<unsigned long long>(run);
    std::mt19937_64 draw(seed);
    HistoryStart start;
    // The offset runs from -300 to 299 minutes, so the history starts between 15:00 and 00:59.
    start.now = kNewYearsEve + static_cast<long long>(draw() % 600) - 300;
    // Runs 0, 3, 6 and 9 give no warning ahead; the others give 0 to 59 minutes. Runs 1, 5 and 9
    // have no morning time, so run 9 has neither.
    start.settings.before = run % 3 == 0 ? 0 : static_cast<int>(draw() % 60);
    if (run % 4 == 1) start.settings.morning = std::nullopt;
    start.lines = everyKind(start.now);
    const std::vector<HistoryStep> steps = randomHistory(draw, start.now, 250);
    const HistoryOutcome outcome = runHistory(start, steps);
    if (outcome.broken) {
      const std::vector<HistoryStep> shortest = shrunk(start, steps);
      // The shortened history is run once more for its own message, as it may break another
      // invariant than the full one.
      const HistoryOutcome again = runHistory(start, shortest);
      ADD_FAILURE() << "seed " << seed << " (PEL_NOTIFY_SEED=" << seed << "): " << *outcome.broken
                    << " at step " << outcome.brokenAt << "\nshortest history (" << again.broken.value_or("?")
                    << "):\n"
                    << describe(shortest);
      return;
    }
    std::printf("seed %llu: %zu steps, %zu told\n", seed, steps.size(), outcome.told);
  }
}

// Short histories of the orders that matter most, kept as cases.
TEST(NotifyHistory, KeptHistoriesKeepEveryOccurrenceToldExactlyOnce) {
  const std::vector<std::string> lines = {"1231 2026 21:00 party", "0101 2027 00:05 first", "0000 DALY pills",
                                          "0000 DALY pills", "0031 MONT 20:15 rent"};
  struct Case {
    const char* name;
    std::vector<HistoryStep> steps;
  };
  // The first pass, put in front below, is at 20:01, and `before` keeps its default of 10. In the
  // first case the jump of 230 leads to 23:51, two passes to 23:53, and the jump of 10 to 00:03.
  // The reminder at 00:05 came due at 23:55, between two passes, and is told after midnight.
  const Case cases[] = {
      {"over midnight into the new year, minute by minute",
       {{HistoryStep::jump, 230}, {HistoryStep::pass}, {HistoryStep::pass}, {HistoryStep::jump, 10}}},
      {"a repeated hour", {{HistoryStep::jump, 55}, {HistoryStep::back, 60}, {HistoryStep::jump, 59}}},
      {"a skipped hour", {{HistoryStep::jump, 61}, {HistoryStep::pass}}},
      {"two passes at the same moment",
       {{HistoryStep::jump, 50}, {HistoryStep::samePass}, {HistoryStep::samePass}}},
      {"the record lost after the telling",
       {{HistoryStep::jump, 50}, {HistoryStep::loseRecord}, {HistoryStep::pass}, {HistoryStep::jump, 30}}},
      {"the passes after a lost record tell the day's first ones no more",
       {{HistoryStep::pass},
        {HistoryStep::pass},
        {HistoryStep::loseRecord},
        {HistoryStep::pass},
        {HistoryStep::pass}}},
      {"the record damaged", {{HistoryStep::jump, 50}, {HistoryStep::damageRecord}, {HistoryStep::pass}}},
      {"a failing command, then a working one",
       {{HistoryStep::jump, 49}, {HistoryStep::failingPass}, {HistoryStep::pass}}},
      {"lines moved between passes",
       {{HistoryStep::jump, 14},
        {HistoryStep::shuffle, 3},
        {HistoryStep::pass},
        {HistoryStep::shuffle, 4},
        {HistoryStep::pass}}},
      {"one of two identical lines removed after both were told",
       {{HistoryStep::jump, 14}, {HistoryStep::removeLine, 2}, {HistoryStep::pass}}},
      {"added after its time today",
       {{HistoryStep::jump, 30},
        {HistoryStep::addLine, 0, "1231 2026 19:00 forgotten"},
        {HistoryStep::pass}}},
      {"the clock two days back and forward again",
       {{HistoryStep::jump, 60}, {HistoryStep::back, 2900}, {HistoryStep::jump, 2900}}},
  };
  for (const Case& c : cases) {
    HistoryStart start;
    start.now = kNewYearsEve;
    start.lines = lines;
    // A first pass makes the record, as the timer's first pass does.
    std::vector<HistoryStep> steps{{HistoryStep::pass}};
    // The added pass is step 0, so a step number in a failure message is one higher than the index
    // in the case's own list.
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    const HistoryOutcome outcome = runHistory(start, steps);
    EXPECT_FALSE(outcome.broken) << c.name << ": " << outcome.broken.value_or("") << " at step "
                                 << outcome.brokenAt;
    // A history in which nothing is told would keep the invariants without testing them. The first
    // pass finds no record and so leaves out the pills of the morning; the rent at 20:15, due from
    // 20:05, is what a short case can still tell.
    EXPECT_GT(outcome.told, 0u) << c.name;
  }
}

}  // namespace
}  // namespace pel::testing
