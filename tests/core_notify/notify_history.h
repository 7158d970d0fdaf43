#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/notify/told_record.h"

// A history of notification passes, clock moves, edits of the reminder file and losses of the
// record, run in-process over a real reminder file and record in the current directory, with
// the invariants of the record checked after every pass.
namespace pel::testing {

struct HistoryStep {
  enum Kind {
    pass,
    jump,
    back,
    samePass,
    failingPass,
    addLine,
    removeLine,
    shuffle,
    loseRecord,
    damageRecord
  };
  HistoryStep(Kind kind = pass, long long value = 0, std::string line = {})
      : kind(kind), value(value), line(std::move(line)) {}
  Kind kind;
  long long value;   // minutes for the clock moves, an index or seed for the edits
  std::string line;  // the line addLine adds
};

struct HistoryStart {
  notify::WallMinute now = 0;
  notify::Settings settings;
  std::vector<std::string> lines;
};

// What a run of the history found: the first broken invariant with the step it broke at, or
// nothing; and how many occurrences were told over the run.
struct HistoryOutcome {
  std::optional<std::string> broken;
  std::size_t brokenAt = 0;
  std::size_t told = 0;
};

HistoryOutcome runHistory(const HistoryStart& start, const std::vector<HistoryStep>& steps);

// A short history that still breaks an invariant, from one that does: steps left out as long
// as it still breaks one.
std::vector<HistoryStep> shrunk(const HistoryStart& start, std::vector<HistoryStep> steps);

// The steps as C++ text, to be kept as a case.
std::string describe(const std::vector<HistoryStep>& steps);

// The occurrences of `lines` on `day` (days from 1970) as the generated shapes are due, written
// apart from the programs' rules: a dated line on its date, a daily one every day, a weekly one
// on its weekday, a monthly one on its day, a yearly one on its month and day.
std::vector<notify::OccurrenceKey> expectedOn(const std::vector<std::string>& lines, long long day);

// pelmark's reminder lines of every kind, due on the days around `now`, timed and untimed.
std::string generatedLine(unsigned long long random, notify::WallMinute now);

}  // namespace pel::testing
