/*
 * Checks an agenda through callbacks that run it and give back its status and two streams, so the
 * same checks serve either program. Small cases are compared with literal text, and a large
 * generated file with a slow reference that applies the rules to every record on every day. The
 * reminder file is written first, and the callback must read that same file.
 */
#include "tests/support/plain_agenda_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "bench/reminder_generator.h"
#include "core/agenda/agenda_writer.h"
#include "core/errors/exit_status.h"
#include "core/files/text_file.h"
#include "core/reminders/reminder_time.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

// A generated file of 2000 records, then a leap-day record and both ends of the week.
void writeGeneratedReminderFile(const std::string& path, unsigned seed) {
  bench::ReminderGenerator generator(seed);
  writeFile(path, generator.lines(2000) + "0229 2024 leap once\r\n0000 WEEK Sunday\r\n0006 WEEK Saturday\r\n");
}

std::string agendaJudgingEveryRecord(const std::string& path, const CalendarDate& first, int days,
                                     const agenda::DayRules& rules) {
  std::vector<std::string> records;
  TextFileReader file(path);
  while (!file.atEnd()) records.push_back(file.readField());
  file.close();

  // Indexed by the day's weekday number, so 0 has to mean Sunday.
  static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::string agendaText;
  for (const agenda::Day& day : agenda::agendaDays(first, days)) {
    // A day lists its untimed reminders in file order, then its timed ones by their time.
    std::vector<std::pair<int, std::string>> lines;
    for (const std::string& record : records) {
      // A record may add no line to a day, or several.
      for (const agenda::Listing& listing : rules(record, day)) {
        const std::string_view text = agenda::textOf(listing.shown);
        const std::optional<reminder::Timing> timing = reminder::timingOf(text);
        // An untimed reminder gets -1, which sorts it ahead of a start of 0.
        lines.emplace_back(timing ? timing->start : -1, agenda::isoDate(day.date) + " " +
                                                            kWeekdays[day.weekday] + " " + std::string(text) + "\n");
      }
    }
    // The sort must be stable so that equal keys keep file order: keys 5, -1, 5 become -1 and then
    // the two 5s as they stood.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& one, const auto& other) { return one.first < other.first; });
    for (const auto& line : lines) agendaText += line.second;
  }
  return agendaText;
}

}  // namespace

AgendaOutput captureAgenda(const std::function<int(std::ostream& out, std::ostream& err)>& print) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = print(out, err);
  return {status, out.str(), err.str()};
}

std::string screenListOf(const std::string& agendaOut) {
  constexpr std::size_t kDateWidth = 14;  // "2026-03-15 Sun"
  std::string list;
  std::istringstream lines(agendaOut);
  for (std::string line; std::getline(lines, line);) list += line.substr(kDateWidth) + "\n";
  // A line of exactly 14 characters gives an empty one; a shorter line makes substr throw
  // std::out_of_range.
  return list;
}

void expectAgendaCases(const std::vector<AgendaCase>& cases,
                       const std::function<void(const std::vector<std::string>& lines)>& writeReminderFile,
                       const std::function<AgendaOutput(const std::string& date, int days)>& agendaOf) {
  for (const AgendaCase& c : cases) {
    // Made anew on each pass and before the file is written, so no case sees the reminders of the
    // one before.
    TempDir dir;
    writeReminderFile(c.lines);
    const AgendaOutput result = agendaOf(c.date, c.days);
    EXPECT_EQ(result.status, exit_status::kSucceeded) << c.name << "\n" << result.err;
    EXPECT_EQ(result.out, c.expected) << c.name;
  }
}

void expectAgendaAgreesWithEveryRecordJudged(const std::string& fileName, unsigned seed,
                                             const agenda::DayRules& rules,
                                             const std::function<AgendaOutput(int days)>& agendaOfDays) {
  writeGeneratedReminderFile(fileName, seed);
  // Counting the first day, 400 days from 20 December 2023 end on 22 January 2025, so they take in
  // 29 February 2024, the date of the added leap record.
  const int days = 400;
  const std::string expected = agendaJudgingEveryRecord(fileName, {2023, 12, 20}, days, rules);
  const AgendaOutput result = agendaOfDays(days);
  // Leaves the function on failure, so a failed run shows its errors without a long text
  // difference after them.
  ASSERT_EQ(result.status, exit_status::kSucceeded) << result.err;
  // Keeps the comparison from passing on two empty or nearly empty agendas.
  EXPECT_GT(expected.size(), 1000u);
  EXPECT_EQ(result.out, expected);
}

void expectMissingAndUnusualFileRefused(const std::string& program, const std::string& fileName,
                                        const std::vector<std::function<AgendaOutput()>>& agendas) {
  for (const auto& agendaOf : agendas) {
    const AgendaOutput result = agendaOf();
    EXPECT_EQ(result.status, exit_status::kFailed);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(fileName), std::string::npos) << result.err;
    // Looked at after each agenda, as a file left by one would change what the next one meets.
    EXPECT_FALSE(std::filesystem::exists(fileName));
  }
  // The folder is not removed here, so the caller needs a current directory of its own.
  std::filesystem::create_directory(fileName);
  for (const auto& agendaOf : agendas) {
    const AgendaOutput result = agendaOf();
    EXPECT_EQ(result.status, exit_status::kFailed);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, program + ": the reminder file " + fileName + " is not a regular file\n");
  }
}

}  // namespace pel::testing
