/*
 * Plays a list of steps against a real reminder file and its record, and compares what each
 * notification pass told with a separate reckoning of what was due. Beside the files, runHistory
 * keeps its own model: the current lines, the clock, the occurrences told so far and the passes
 * that began without a trusted record. What a pass told is the difference between the record
 * before and after it, and expectedOn supplies what should have been told. shrunk replays shorter
 * and shorter lists through runHistory, so the same start and steps have to give the same result.
 */
#include "tests/core_notify/notify_history.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "core/calendar/calendar.h"
#include "core/errors/exit_status.h"
#include "core/files/appends.h"
#include "core/files/rewrites.h"
#include "core/notify/notify_pass.h"
#include "core/reminders/reminder_time.h"
#include "pelmark/plain_agenda.h"
#include "programs/program_descriptions.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

using notify::OccurrenceKey;
using notify::WallMinute;

constexpr const char* kFile = "tolva";

}  // namespace

// Lines have fixed columns: four digits, a space, four characters of kind, a space, and the text
// from column 10, so a line shorter than ten characters makes substr throw. The digits are
// compared with the weekday, the day of the month, or month times 100 plus day: "0101" reads as
// 101 and matches 1 January, 1 * 100 + 1.
std::vector<OccurrenceKey> expectedOn(const std::vector<std::string>& lines, long long day) {
  const CivilDate date = civilFromDays(day);
  std::vector<OccurrenceKey> keys;
  // Identical lines get copy numbers from 1 in file order, so two "0000 DALY pills" lines give two
  // different keys, copies 1 and 2.
  std::map<std::pair<std::string, int>, int> copies;
  for (const std::string& line : lines) {
    const int key = std::stoi(line.substr(0, 4));
    const std::string kind = line.substr(5, 4);
    bool due = false;
    if (kind == "DALY") {
      due = true;
    } else if (kind == "WEEK") {
      due = key == weekdayOf(date);
    } else if (kind == "MONT") {
      due = key == date.day;
    } else if (kind == "YEAR") {
      due = key == date.month * 100 + date.day;
    } else {
      // Whatever is none of the four words is taken as a year. The month and day are compared
      // first, so stoll runs only on a line whose date matches.
      due = key == date.month * 100 + date.day && std::stoll(kind) == date.year;
    }
    if (!due) continue;
    const std::optional<reminder::Timing> timing = reminder::timingOf(line.substr(10));
    const int time = timing ? timing->start : OccurrenceKey::kUntimed;
    keys.push_back(OccurrenceKey{line, ++copies[{line, time}], day, time});
  }
  return keys;
}

namespace {

// A missing record reads as empty text, which is the state before the first pass and after
// loseRecord. The error code keeps exists from throwing.
std::string recordText() {
  std::error_code error;
  if (!std::filesystem::exists(notify::recordFileFor(kFile), error)) return {};
  return readFile(notify::recordFileFor(kFile));
}

std::vector<std::string> linesOfRecord() {
  std::vector<std::string> lines;
  std::istringstream in(recordText());
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string keyText(const OccurrenceKey& key) {
  const CivilDate date = civilFromDays(key.day);
  return "\"" + key.line + "\" copy " + std::to_string(key.copy) + " on " + std::to_string(date.year) + "-" +
         std::to_string(date.month) + "-" + std::to_string(date.day) +
         (key.time == OccurrenceKey::kUntimed ? "" : " at " + reminder::clockText(key.time));
}

}  // namespace

// Each choice comes from one generator seeded with `random`, so the same arguments give the same
// line. Adding, dropping or reordering a draw changes the lines of seeds already in use.
std::string generatedLine(unsigned long long random, WallMinute now) {
  std::mt19937_64 draw(random);
  const long long day = notify::dayOf(now) + static_cast<long long>(draw() % 3) - 1;
  const CivilDate date = civilFromDays(day);
  // Near the clock most of the time, so that what is added may still come due.
  const int minute = draw() % 4 != 0 ? (notify::minuteOf(now) + static_cast<int>(draw() % 90)) % 1440
                                     : static_cast<int>(draw() % 1440);
  std::string text = draw() % 3 == 0 ? "" : reminder::clockText(minute) + " ";
  // The end time goes in at position 5, right behind the five characters of the start. The modulo
  // carries it over midnight: 23:30 becomes 23:30-00:30.
  if (!text.empty() && draw() % 4 == 0) text.insert(5, "-" + reminder::clockText((minute + 60) % 1440));
  text += std::string(1, static_cast<char>('a' + draw() % 4)) + " thing";
  // Each form fills nine characters, which with the space added at the end puts the text at column
  // 10, where expectedOn reads it.
  char head[48];
  switch (draw() % 5) {
    case 0:
      std::snprintf(head, sizeof head, "%02d%02d %04lld", date.month, date.day, date.year);
      break;
    case 1:
      std::snprintf(head, sizeof head, "0000 DALY");
      break;
    case 2:
      std::snprintf(head, sizeof head, "%04d WEEK", weekdayOf(date));
      break;
    case 3:
      std::snprintf(head, sizeof head, "%04d MONT", date.day);
      break;
    default:
      std::snprintf(head, sizeof head, "%02d%02d YEAR", date.month, date.day);
  }
  return std::string(head) + " " + text;
}

HistoryOutcome runHistory(const HistoryStart& start, const std::vector<HistoryStep>& steps) {
  TempDir dir;
  HistoryOutcome outcome;
  // The model of the file. Each edit below has to change both this list and the file, or
  // expectedOn would reckon from lines the pass never saw.
  std::vector<std::string> lines = start.lines;
  rewriteLines(kFile, lines);
  WallMinute now = start.now;
  std::map<OccurrenceKey, std::pair<std::size_t, WallMinute>> told;  // each told occurrence: step, moment
  // The passes that could not trust the record (lost, damaged, the clock set far back): step and
  // moment. Each may tell again what came due within the `before` minutes up to it, or after it.
  std::vector<std::pair<std::size_t, WallMinute>> resets;
  const notify::PassRequest request{onFile(kPelmarkProgram, kFile), pelmarkListingsOn, start.settings};
  const int before = start.settings.before;
  for (std::size_t i = 0; i < steps.size() && !outcome.broken; ++i) {
    const HistoryStep& step = steps[i];
    bool passes = true;
    bool failing = false;
    switch (step.kind) {
      case HistoryStep::pass:
        now += 1;
        break;
      case HistoryStep::jump:
        now += step.value;
        break;
      case HistoryStep::back:
        now -= step.value;
        break;
      case HistoryStep::samePass:
        break;
      case HistoryStep::failingPass:
        now += 1;
        failing = true;
        break;
      case HistoryStep::addLine:
        appendLine(kFile, step.line);
        lines.push_back(step.line);
        passes = false;
        break;
      case HistoryStep::removeLine:
        if (!lines.empty()) {
          // The modulo brings any step value into range, and the check for an empty list keeps it
          // from dividing by zero. With five lines, value 7 removes index 2.
          lines.erase(lines.begin() + static_cast<long>(static_cast<std::size_t>(step.value) % lines.size()));
          rewriteLines(kFile, lines);
        }
        passes = false;
        break;
      case HistoryStep::shuffle:
        // The seed comes from the step, so a replay of the history gives the same order again.
        std::shuffle(lines.begin(), lines.end(),
                     std::mt19937_64(static_cast<unsigned long long>(step.value)));
        rewriteLines(kFile, lines);
        passes = false;
        break;
      case HistoryStep::loseRecord:
        ::unlink(notify::recordFileFor(kFile).c_str());
        passes = false;
        break;
      case HistoryStep::damageRecord:
        if (!recordText().empty())
          writeFile(notify::recordFileFor(kFile), recordText().substr(0, 40) + "\n#\n");
        passes = false;
        break;
    }
    // Edits and losses are not checked by themselves; their effect shows at the next step that
    // passes.
    if (!passes) continue;
    // This has to be asked before runPass, which writes the record anew and so hides the state it
    // started from.
    const bool trusted = notify::trusted(notify::readRecordLines(linesOfRecord()), now);
    if (!trusted) resets.emplace_back(i, now);
    std::vector<OccurrenceKey> thisPass;
    std::size_t handed = 0;
    const notify::OpenTelling open = [&] {
      return notify::Telling{[&](const notify::Notification&) -> std::string {
                               ++handed;
                               return failing ? "the command ended with status 1" : "";
                             },
                             ""};
    };
    // Which occurrences the pass told is what the record gained; the teller counts how many
    // notifications it was handed, which must be as many.
    const notify::ToldRecord beforePass = notify::readRecordLines(linesOfRecord());
    std::ostringstream err;
    const int status = notify::runPass(request, now, open, err);
    const notify::ToldRecord afterPass = notify::readRecordLines(linesOfRecord());
    const auto fail = [&](const std::string& what) {
      outcome.broken = what;
      outcome.brokenAt = i;
    };
    // Without a usable record there is nothing to take the difference from, so the checks below
    // are left out.
    if (!afterPass.usable) {
      fail("the pass left no usable record: " + err.str());
      break;
    }
    // If the record was unusable before the pass, all that it holds now counts as told by this
    // pass.
    for (const OccurrenceKey& key : afterPass.told) {
      if (!beforePass.usable || !beforePass.told.contains(key)) thisPass.push_back(key);
    }
    const long long today = notify::dayOf(now);
    std::vector<OccurrenceKey> expected = expectedOn(lines, today);
    // Tomorrow belongs to it because the warning can cross midnight: with `before` at 10, a
    // reminder at 00:05 comes due at 23:55 the day before.
    for (const OccurrenceKey& key : expectedOn(lines, today + 1)) expected.push_back(key);
    if (!failing && handed != thisPass.size()) {
      fail("the teller was handed " + std::to_string(handed) + " notifications, the record gained " +
           std::to_string(thisPass.size()));
    }
    for (const OccurrenceKey& key : thisPass) {
      const WallMinute due = *notify::dueMinute(key, start.settings);
      if (due > now) fail("told before its moment: " + keyText(key));
      if (key.day < today) fail("told on a later day: " + keyText(key));
      if (std::find(expected.begin(), expected.end(), key) == expected.end())
        fail("told though not in the file: " + keyText(key));
      // A repeat needs a reset at a later step than the last telling, and a due minute no older
      // than `before` minutes ahead of that reset. With `before` at 10 and a due minute of 20:50,
      // a reset at 20:51 reaches back to 20:41 and allows it, while one at 21:05 reaches back to
      // 20:55 and does not. Steps are compared rather than minutes because the clock can move
      // back.
      if (const auto first = told.find(key); first != told.end()) {
        const bool allowed = std::any_of(resets.begin(), resets.end(), [&](const auto& reset) {
          return reset.first > first->second.first && due >= reset.second - before;
        });
        if (!allowed) {
          fail("told twice: " + keyText(key) + ", first at minute " +
               std::to_string(first->second.second - start.now));
        }
      }
      if (!trusted && due < now - before) fail("a lost record told an old one: " + keyText(key));
      // A repeat replaces the earlier entry, so a further telling needs a still later reset. The
      // count includes repeats.
      told[key] = {i, now};
      ++outcome.told;
    }
    // A failing pass must report failure if it was handed anything, and must record nothing. What
    // it could not tell is still owed, so the check for untold occurrences is left to a later
    // pass.
    if (failing) {
      if (handed > 0 && status == exit_status::kSucceeded) fail("a failing teller gave status 0");
      if (!thisPass.empty())
        fail("a failing teller's notification was recorded: " + keyText(thisPass.front()));
      continue;
    }
    if (status != exit_status::kSucceeded) fail("the pass failed: " + err.str());
    // The search is in everything told over the run, not just in this pass. Those without a due
    // minute, or not yet due, are passed over.
    for (const OccurrenceKey& key : expected) {
      const std::optional<WallMinute> due = notify::dueMinute(key, start.settings);
      if (!due || *due > now) continue;
      if (!trusted && *due < now - before) continue;
      if (trusted && *due < beforePass.floor) continue;  // what a lost record may have told
      if (!told.contains(key)) fail("never told: " + keyText(key));
    }
  }
  return outcome;
}

// Tries to leave out blocks of half the length, then a quarter, down to single steps. With five
// steps the blocks are 2 and then 1, and the fifth step gets its turn in the second round. Only
// lists that break replace `steps`, so the result breaks whenever the argument did, though perhaps
// by another invariant.
std::vector<HistoryStep> shrunk(const HistoryStart& start, std::vector<HistoryStep> steps) {
  for (std::size_t chunk = steps.size() / 2; chunk >= 1; chunk /= 2) {
    for (std::size_t at = 0; at + chunk <= steps.size();) {
      std::vector<HistoryStep> shorter = steps;
      shorter.erase(shorter.begin() + static_cast<long>(at), shorter.begin() + static_cast<long>(at + chunk));
      if (runHistory(start, shorter).broken) {
        // `at` stays where it is, since the steps behind the removed block have moved up into its
        // place.
        steps = std::move(shorter);
      } else {
        at += chunk;
      }
    }
  }
  return steps;
}

std::string describe(const std::vector<HistoryStep>& steps) {
  // Indexed by the value of Kind, so the names must keep the order of the enum.
  static const char* const kNames[] = {"pass",    "jump",       "back",    "samePass",   "failingPass",
                                       "addLine", "removeLine", "shuffle", "loseRecord", "damageRecord"};
  std::string text;
  for (const HistoryStep& step : steps) {
    text += "  {HistoryStep::" + std::string(kNames[step.kind]) + ", " + std::to_string(step.value) + ", \"" +
            step.line + "\"},\n";
  }
  return text;
}

}  // namespace pel::testing
