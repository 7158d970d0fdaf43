/*
 * Checks the agenda printed as plain text, one line for each day and fitting record, against a
 * reminder file called things. That name is relative, so the temporary directory has to stand
 * before the records are written, and agendaOf then reads them from there and hands back status,
 * output and errors together. The earlier tests spell out the expected text, start day or refusal.
 * The last two compare the agenda with another reading of the same records: the summary screen,
 * and a judging of the records day by day.
 */
#include "tavrin/plain_agenda.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "programs/program_descriptions.h"
#include "tests/support/plain_agenda_checks.h"
#include "tests/support/temp_dir.h"
#include "tests/tavrin/agenda_run.h"

namespace pel::testing {
namespace {

// The agenda of the current directory's things, today 15 March 2026 unless told otherwise.
AgendaOutput agendaOf(const std::string& commandLine, int days, const std::string& today = "03-15-2026") {
  // today is written month-day-year, so 03-15-2026 is 15 March; commandLine is the date text a
  // user would type.
  return captureAgenda([&](std::ostream& out, std::ostream& err) {
    return printTavrinAgenda(kTavrinProgram, Environment{today, commandLine}, days, false, out, err);
  });
}

TEST(TavrinAgenda, ListsTheRulesForTheDayItselfOnEachDay) {
  // A case holds its name, the file's lines, the date text, the number of days and the exact
  // output. The start day counts as the first: JANUARY 30 with 3 days covers 30 and 31 January and
  // 1 February. Days go before file order, so the 0031 MONT record, third in the file, is printed
  // ahead of the 0201 record above it.
  const std::vector<AgendaCase> cases = {
      {"month end and day 31",
       {"0131 2026 end of January", "0201 2026 first of February", "0031 MONT on the 31st"}, "JANUARY 30, 2026", 3,
       "2026-01-31 Sat end of January\n2026-01-31 Sat on the 31st\n2026-02-01 Sun first of February\n"},
      {"a 30-day month has no 31st", {"0031 MONT on the 31st"}, "APRIL 29, 2026", 3, ""},
      {"29 February of a leap year", {"0229 YEAR leap day", "0229 2024 once"}, "FEBRUARY 28, 2024", 2,
       "2024-02-29 Thu leap day\n2024-02-29 Thu once\n"},
      {"no 29 February in a common year", {"0229 YEAR leap day", "0301 YEAR March"}, "FEB 28 2023", 2,
       "2023-03-01 Wed March\n"},
      {"weekly keys 0000 (Sunday) and 0006 (Saturday)", {"0000 WEEK on Sundays", "0006 WEEK on Saturdays"},
       "DECEMBER 25, 2026", 4, "2026-12-26 Sat on Saturdays\n2026-12-27 Sun on Sundays\n"},
      {"never daily lines", {"0000 DALY pills", "1234 DALY more pills"}, "MARCH 15, 2026", 3, ""},
      {"a year's end", {"1231 2026 last", "0101 2027 first", "0101 2026 a year too early"}, "DEC 31, 2026", 2,
       "2026-12-31 Thu last\n2027-01-01 Fri first\n"},
      {"set-aside and deletion-marked lines never",
       {"xx0315 2026 set aside", "zz0315 2026 deleted", "xx0015 MONT monthly aside", "zz0000 WEEK weekly deleted"},
       "MARCH 15, 2026", 1, ""},
      {"a comma ends the text; the rest is judged as a record of its own",
       {"0315 2026 Dentist, bring card", "0316 2026 Lunch,0316 YEAR Birthday"}, "MARCH 15, 2026", 2,
       "2026-03-15 Sun Dentist\n2026-03-16 Mon Lunch\n2026-03-16 Mon Birthday\n"},
      {"file order within a day, whatever the kinds",
       {"0015 MONT water", "0000 WEEK choir", "0315 2026 dentist", "0315 YEAR birthday"}, "MARCH 15, 2026", 1,
       "2026-03-15 Sun water\n2026-03-15 Sun choir\n2026-03-15 Sun dentist\n2026-03-15 Sun birthday\n"},
  };
  expectAgendaCases(cases, [](const std::vector<std::string>& lines) { writeFile("things", fileOf(lines)); },
                    [](const std::string& date, int days) { return agendaOf(date, days); });
}

TEST(TavrinAgenda, StartsOnTheDateTheTextNamesAsTheSummaryReadsIt) {
  struct Case {
    std::string commandLine;
    std::string expectedDay;
  };
  // Today 15 March 2026; the text changes only what it names.
  const Case cases[] = {{"", "2026-03-15 Sun"},        {"T", "2026-03-15 Sun"},     {"MARCH 15, 1991", "1991-03-15 Fri"},
                        {"15 MARCH 1991", "1991-03-15 Fri"}, {"MAR 20", "2026-03-20 Fri"}, {"1991", "1991-03-15 Fri"},
                        {"7", "2026-03-07 Sat"},       {"DECEMBER", "2026-12-15 Tue"},   {"T 1991", "1991-08-15 Thu"},
                        {"NONSENSE", "2026-03-15 Sun"}};
  TempDir dir;
  // With one record for each weekday key, any start day prints exactly one line, whose date shows
  // how the text was read. Parts the text leaves out come from today: 7 gives 7 March 2026,
  // DECEMBER gives 15 December 2026.
  writeFile("things", fileOf({"0000 WEEK a", "0001 WEEK a", "0002 WEEK a", "0003 WEEK a", "0004 WEEK a",
                              "0005 WEEK a", "0006 WEEK a"}));
  for (const Case& c : cases) {
    const AgendaOutput result = agendaOf(c.commandLine, 1);
    EXPECT_EQ(result.status, exit_status::kSucceeded) << c.commandLine << result.err;
    EXPECT_EQ(result.out, c.expectedDay + " a\n") << c.commandLine;
  }
}

TEST(TavrinAgenda, RefusesADayBeyondItsMonth) {
  TempDir dir;
  // The file exists but is empty, so the refusal comes from the date and not from a missing file.
  writeFile("things", "");
  for (const std::string text : {"FEBRUARY 30", "APRIL 31, 2026", "99"}) {
    const AgendaOutput result = agendaOf(text, 1);
    EXPECT_EQ(result.status, exit_status::kNotRun) << text;
    EXPECT_EQ(result.out, "") << text;
    EXPECT_NE(result.err.find("no day of the calendar"), std::string::npos) << result.err;
  }
}

TEST(TavrinAgenda, AMissingOrUnusualFileIsRefusedAndNothingIsCreated) {
  TempDir dir;
  expectMissingAndUnusualFileRefused("tavrin", "things", {[] { return agendaOf("", 2); }});
}

// The agenda's lines for a day are the summary's own lines for that day (those without
// "Tomorrow " or "Coming up "), in the same order.
TEST(TavrinAgenda, AgreesWithTheSummary) {
  const std::vector<std::string> lines{"0315 1991 Dentist at 3", "0316 1991 Pay rent", "0317 1991 Lunch",
                                       "0015 MONT Water plants, twice", "0315 YEAR Birthday", "0005 WEEK Choir",
                                       "0000 DALY Vitamins", "0006 WEEK Chess", "xx0315 1991 set aside",
                                       "0229 YEAR leap", "0031 MONT end"};
  // Each date has at least one record of its own: Friday 15 March 1991 has four, 31 March 1992
  // just the 0031 MONT one.
  for (const std::string date : {"MARCH 15, 1991", "MARCH 16, 1991", "FEBRUARY 29, 1992", "MARCH 31, 1992"}) {
    AgendaRun run(lines);
    run.run("11-05-1990", date, "");
    std::string summaryList;
    for (const std::string& line : run.summaryLines()) {
      if (line.starts_with(' ')) summaryList += line + "\n";
    }
    // Without this check two empty lists would pass as agreement.
    EXPECT_NE(summaryList, "") << date << "\n" << run.text();
    EXPECT_EQ(screenListOf(agendaOf(date, 1, "11-05-1990").out), summaryList) << date;
  }
}

TEST(TavrinAgenda, ListsWhatJudgingEveryRecordOnEveryDayLists) {
  TempDir dir;
  // The start is fixed and the helper supplies the number of days; from the 13th day on the agenda
  // is in 2024, a leap year.
  expectAgendaAgreesWithEveryRecordJudged("things", 11, tavrinListingsOn,
                                          [](int days) { return agendaOf("DECEMBER 20, 2023", days); });
}

}  // namespace
}  // namespace pel::testing
