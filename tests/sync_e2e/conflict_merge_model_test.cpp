#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

// pelmark-sync's conflict resolution against its rules, over random pairs of sides: a phone's
// event with exceptions of its own, side a (the folder) with occurrences the program took out
// after its DTSTART, side b (the server) with occurrences a phone or another machine took out
// anywhere and its books changed, sometimes a change of another kind on one side. After every
// resolution:
// - sides that differ only in exceptions and books become one, the same bytes in both files;
// - that one is side b's text with lines added, and only EXDATE lines;
// - it takes out every occurrence either side took out, and no other;
// - sides that differ in anything else are left byte for byte, and the resolution fails.
// A failing pair is shrunk to the fewest exceptions that still fail, and printed with the seed
// (PEL_SEED sets it) so that it can be kept as a case. The first run found that a long EXDATE
// is folded, which the checks now read as one line.
namespace pel::testing {
namespace {

namespace fs = std::filesystem;

struct Sides {
  std::set<int> base;  // exceptions both had, as days after 2 March 2026 (a Monday), in weeks
  std::set<int> onA;   // taken out on side a since
  std::set<int> onB;   // taken out on side b since
  bool baseAsOneLine = true;
  bool crlf = true;
  bool booksChanged = false;
  int otherChange = 0;  // 0 none, 1 a title on side a, 2 a rule on side b
};

std::string dateOf(int week) {
  // Mondays from 2 March 2026, by week: enough to stay in 2026 and in simple months.
  static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 3;
  int day = 2 + 7 * week;
  while (day > monthDays[month - 1]) day -= monthDays[month++ - 1];
  const auto twoDigits = [](int value) {
    return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
  };
  return "2026" + twoDigits(month) + twoDigits(day);
}

std::string exdate(const std::set<int>& weeks) {
  std::string line = "EXDATE;VALUE=DATE:";
  bool first = true;
  for (const int week : weeks) {
    line += (first ? "" : ",") + dateOf(week);
    first = false;
  }
  return line + "\n";
}

std::string eventText(const Sides& sides, bool sideA) {
  std::string body =
      "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Phone Maker//Calendar 17.2//EN\nBEGIN:VEVENT\n"
      "UID:model-1\n";
  body += !sideA && sides.booksChanged ? "DTSTAMP:20260501T080000Z\n" : "DTSTAMP:20260301T101600Z\n";
  body += "DTSTART;VALUE=DATE:20260302\n";
  if (sideA) {
    // The program's exceptions, one line each, newest first, right after DTSTART.
    for (auto week = sides.onA.rbegin(); week != sides.onA.rend(); ++week) body += exdate({*week});
  }
  body += sides.otherChange == 2 && !sideA ? "RRULE:FREQ=WEEKLY;INTERVAL=3\n" : "RRULE:FREQ=WEEKLY\n";
  if (!sides.base.empty()) {
    if (sides.baseAsOneLine) {
      body += exdate(sides.base);
    } else {
      for (const int week : sides.base) body += exdate({week});
    }
  }
  body += sides.otherChange == 1 && sideA ? "SUMMARY:Bins out early\n" : "SUMMARY:Bins out\n";
  if (!sideA && !sides.onB.empty()) body += exdate(sides.onB);
  if (!sideA && sides.booksChanged) body += "SEQUENCE:4\n";
  body += "BEGIN:VALARM\nTRIGGER:-PT30M\nEND:VALARM\nEND:VEVENT\nEND:VCALENDAR\n";
  if (!sides.crlf) return body;
  std::string out;
  for (const char c : body) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The content lines of a text, unfolded, without their line ends.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    if (!lines.empty() && line.starts_with(' ')) {
      lines.back() += line.substr(1);
    } else {
      lines.push_back(line);
    }
  }
  return lines;
}

// The taken-out dates a text names, from every EXDATE line.
std::set<std::string> exceptionsOf(const std::string& text) {
  std::set<std::string> dates;
  for (const std::string& line : linesOf(text)) {
    if (!line.starts_with("EXDATE")) continue;
    std::string values = line.substr(line.find(':') + 1);
    for (std::size_t at = 0; at <= values.size();) {
      const std::size_t comma = values.find(',', at);
      dates.insert(values.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  return dates;
}

// What is wrong with the resolution of `sides`, or "".
std::string check(const Sides& sides, const fs::path& programs) {
  const std::string a = eventText(sides, true);
  const std::string b = eventText(sides, false);
  writeFile("a.ics", a);
  writeFile("b.ics", b);
  const ToolRun run = runTool(
      {"/bin/sh", "-c",
       "exec " + quoted((programs / "pelmark-sync").string()) + " --resolve-conflict a.ics b.ics 2>&1"});
  const std::string afterA = readFile("a.ics");
  const std::string afterB = readFile("b.ics");
  if (sides.otherChange != 0) {
    if (run.status != exit_status::kFailed)
      return "another change was merged: status " + std::to_string(run.status);
    if (afterA != a || afterB != b) return "another change, and a side was written";
    return "";
  }
  if (run.status != exit_status::kSucceeded) return "not merged: " + run.output;
  if (!run.output.empty()) return "said something: " + run.output;
  if (afterA != afterB) return "the two files differ";
  // Side b's lines, with EXDATE lines added and nothing else.
  const std::vector<std::string> merged = linesOf(afterA);
  const std::vector<std::string> server = linesOf(b);
  std::size_t at = 0;
  for (const std::string& line : merged) {
    if (at < server.size() && line == server[at]) {
      ++at;
    } else if (!line.starts_with("EXDATE")) {
      return "a line other than an exception was added: " + line;
    }
  }
  if (at != server.size()) return "a line of side b was lost";
  std::set<std::string> expected;
  for (const std::set<int>* weeks : {&sides.base, &sides.onA, &sides.onB}) {
    for (const int week : *weeks) expected.insert(dateOf(week));
  }
  if (exceptionsOf(afterA) != expected) return "the exceptions are not those of both sides";
  return "";
}

std::string describe(const Sides& sides) {
  const auto list = [](const std::set<int>& weeks) {
    std::string text = "{";
    for (const int week : weeks) text += " " + std::to_string(week);
    return text + " }";
  };
  return "base " + list(sides.base) + (sides.baseAsOneLine ? " in one line" : " a line each") + ", on a " +
         list(sides.onA) + ", on b " + list(sides.onB) + (sides.crlf ? ", CRLF" : ", LF") +
         (sides.booksChanged ? ", books changed" : "") + ", other change " +
         std::to_string(sides.otherChange);
}

// The fewest exceptions that still fail as `sides` does.
Sides shrunk(Sides sides, const fs::path& programs) {
  for (bool smaller = true; smaller;) {
    smaller = false;
    for (std::set<int>* weeks : {&sides.base, &sides.onA, &sides.onB}) {
      for (const int week : std::set<int>(*weeks)) {
        Sides fewer = sides;
        (weeks == &sides.base ? fewer.base : weeks == &sides.onA ? fewer.onA : fewer.onB).erase(week);
        if (!check(fewer, programs).empty()) {
          sides = fewer;
          smaller = true;
        }
      }
    }
  }
  return sides;
}

TEST(ConflictMergeModel, RandomSidesKeepEveryExceptionOfBothAndNothingElseChanges) {
  TempDir dir;
  const fs::path programs = fixedDayProgramFolder(dir.path() / ".programs");
  const char* given = std::getenv("PEL_SEED");
  const unsigned seed =
      given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : 20260302u;
  std::cout << "conflict merge model: seed " << seed << " (PEL_SEED)\n";
  std::mt19937 random(seed);
  const auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
  // A bounded number here; PEL_HISTORIES asks for a long run.
  const char* asked = std::getenv("PEL_HISTORIES");
  const int histories = asked != nullptr ? std::atoi(asked) : 40;
  std::cout << "conflict merge model: " << histories << " histories (PEL_HISTORIES)\n";
  for (int history = 0; history < histories; ++history) {
    Sides sides;
    for (int week = 1; week < 40; ++week) {
      if (chance(8)) {
        sides.base.insert(week);
      } else if (chance(8)) {
        sides.onA.insert(week);
      } else if (chance(8)) {
        sides.onB.insert(week);
      } else if (chance(3)) {
        // The same occurrence taken out on both sides.
        sides.onA.insert(week);
        sides.onB.insert(week);
      }
    }
    sides.baseAsOneLine = chance(50);
    sides.crlf = chance(70);
    sides.booksChanged = chance(60);
    sides.otherChange = chance(15) ? 1 + static_cast<int>(random() % 2) : 0;
    const std::string problem = check(sides, programs);
    if (!problem.empty()) {
      const Sides shortest = shrunk(sides, programs);
      FAIL() << "seed " << seed << ", history " << history << ": " << problem << "\n  " << describe(sides)
             << "\n  shrunk to " << describe(shortest) << ": " << check(shortest, programs);
    }
  }
}

}  // namespace
}  // namespace pel::testing
