/*
 * Checks the plain-text and JSON agenda that is printed from a reminder file without the calendar
 * screen. The tests write a tolva file into a temporary directory, ask agendaOf for a start date
 * and a number of days, and compare status, output and error text. Tables of cases fix the
 * selection rules, the order within a day and the accepted start dates. The last two tests hold
 * the agenda against other ways of getting the same list: the main screen's rows, and a judgement
 * of every record on every day.
 */
#include "pelmark/plain_agenda.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "pelmark/start_text.h"
#include "programs/program_descriptions.h"
#include "tests/pelmark/pelmark_run.h"
#include "tests/support/plain_agenda_checks.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

// The agenda of the current directory's tolva, today 15 March 2026 unless told otherwise.
AgendaOutput agendaOf(const std::string& commandLine, int days, bool json = false,
                      const std::string& today = "03-15-2026") {
  // The command line goes in twice, inside the environment and as the start text itself, so both
  // always agree. Both streams are captured, which lets a test check that a refusal prints nothing
  // to the normal output.
  return captureAgenda([&](std::ostream& out, std::ostream& err) {
    return printPelmarkAgenda(kPelmarkProgram, Environment{today, commandLine}, commandLine, days, json, out,
                              err);
  });
}

// Each case gives its name, the file's lines, the start date, the number of days and the exact
// output. The start day counts as the first: 4/29/2026 for 3 days covers 29 April, 30 April and 1
// May, so a monthly key of 0031 finds no day. In the same way 2/27/2023 for 3 days passes from 28
// February straight to 1 March, and the yearly 0229 line is skipped rather than moved to a
// neighbouring day.
TEST(PelmarkAgenda, ListsWhatTheFiveRulesGiveOnEachDay) {
  const std::vector<AgendaCase> cases = {
      {"month end and day 31",
       {"0131 2026 end of January", "0201 2026 first of February", "0031 MONT on the 31st", "0030 MONT on the 30th"},
       "1/30/2026", 3,
       "2026-01-30 Fri on the 30th\n2026-01-31 Sat end of January\n2026-01-31 Sat on the 31st\n"
       "2026-02-01 Sun first of February\n"},
      {"a 30-day month has no 31st", {"0031 MONT on the 31st"}, "4/29/2026", 3, ""},
      {"29 February of a leap year",
       {"0229 YEAR leap day", "0229 2024 once", "0301 YEAR March"}, "2/28/2024", 3,
       "2024-02-29 Thu leap day\n2024-02-29 Thu once\n2024-03-01 Fri March\n"},
      {"no 29 February in a common year", {"0229 YEAR leap day", "0301 YEAR March"}, "2/27/2023", 3,
       "2023-03-01 Wed March\n"},
      {"weekly keys 0000 (Sunday) and 0006 (Saturday)",
       {"0000 WEEK on Sundays", "0006 WEEK on Saturdays", "0007 WEEK no such weekday"}, "12/25/2026", 4,
       "2026-12-26 Sat on Saturdays\n2026-12-27 Sun on Sundays\n"},
      {"daily lines on every day, whatever their key", {"1234 DALY pills"}, "12/31/2026", 2,
       "2026-12-31 Thu pills\n2027-01-01 Fri pills\n"},
      {"a year's end and the next year's dated lines",
       {"1231 2026 last", "0101 2027 first", "0101 2026 a year too early", "0101 YEAR Happy New Year!!!"},
       "12/31/2026", 2, "2026-12-31 Thu last\n2027-01-01 Fri first\n2027-01-01 Fri Happy New Year!!!\n"},
      {"set-aside and deletion-marked lines never",
       {"xx0315 2026 set aside", "zz0315 2026 deleted", "xx0000 DALY set aside daily", "zz0000 DALY deleted daily",
        "xx0015 MONT monthly aside"},
       "3/15/2026", 1, ""},
      {"a comma ends the text; the rest is judged as a record of its own",
       {"0315 2026 Dentist, bring card", "0316 2026 Lunch,0316 YEAR Birthday"}, "3/15/2026", 2,
       "2026-03-15 Sun Dentist\n2026-03-16 Mon Lunch\n2026-03-16 Mon Birthday\n"},
      {"file order within a day, whatever the kinds",
       {"0015 MONT water", "0000 WEEK choir", "0315 2026 dentist", "0000 DALY pills", "0315 YEAR birthday"},
       "3/15/2026", 1,
       "2026-03-15 Sun water\n2026-03-15 Sun choir\n2026-03-15 Sun dentist\n2026-03-15 Sun pills\n"
       "2026-03-15 Sun birthday\n"},
      {"an empty text", {"0315 YEAR "}, "3/15/2026", 1, "2026-03-15 Sun \n"},
  };
  expectAgendaCases(cases, writeReminderFile,
                    [](const std::string& date, int days) { return agendaOf(date, days); });
}

// A day's untimed reminders come first in file order, then the timed ones by their time,
// whatever their kinds and wherever they stand in the file.
TEST(PelmarkAgenda, ListsTheUntimedInFileOrderThenTheTimedByTime) {
  // Only a two-digit hour at the very start of the text counts as a time, so "9:30 untimed too"
  // stays among the untimed lines. Equal times must not be reordered: "second" and "third" both
  // have 12:00 and keep their file order, while 00:00 is a real time and sorts ahead of them.
  const std::vector<AgendaCase> cases = {
      {"timed lines of every kind among untimed ones",
       {"0315 2026 15:00 Haircut @ Salon", "0000 DALY pills", "0000 WEEK 09:30-11:00 Choir", "0015 MONT water",
        "0315 YEAR 08:05 Call mum", "0315 2026 dentist"},
       "3/15/2026", 2,
       "2026-03-15 Sun pills\n2026-03-15 Sun water\n2026-03-15 Sun dentist\n2026-03-15 Sun 08:05 Call mum\n"
       "2026-03-15 Sun 09:30-11:00 Choir\n2026-03-15 Sun 15:00 Haircut @ Salon\n2026-03-16 Mon pills\n"},
      {"the same minute keeps file order; a time not at the start is no time",
       {"0315 2026 12:00 second", "0315 2026 at 07:00 untimed", "0315 2026 12:00 third", "0315 2026 00:00 first",
        "0315 2026 9:30 untimed too"},
       "3/15/2026", 1,
       "2026-03-15 Sun at 07:00 untimed\n2026-03-15 Sun 9:30 untimed too\n2026-03-15 Sun 00:00 first\n"
       "2026-03-15 Sun 12:00 second\n2026-03-15 Sun 12:00 third\n"},
  };
  expectAgendaCases(cases, writeReminderFile,
                    [](const std::string& date, int days) { return agendaOf(date, days); });
}

TEST(PelmarkAgenda, JsonGivesEachListingsTimeAndEnd) {
  TempDir dir;
  // The untimed Dentist stands last in the file but must come out first, with null for both time
  // and end. The comma in the Haircut line shows the two text fields apart: text stops at the
  // comma, line_text keeps the whole line.
  writeReminderFile({"0315 2026 15:00 Haircut, Salon", "0315 2026 09:30-11:00 Choir", "0315 2026 Dentist"});
  const AgendaOutput result = agendaOf("3/15/2026", 1, true);
  ASSERT_EQ(result.status, exit_status::kSucceeded) << result.err;
  EXPECT_EQ(result.out,
            "[\n"
            "{\"date\": \"2026-03-15\", \"kind\": \"once\", \"text\": \"Dentist\", \"line_text\": \"Dentist\", "
            "\"time\": null, \"end\": null},\n"
            "{\"date\": \"2026-03-15\", \"kind\": \"once\", \"text\": \"09:30-11:00 Choir\", "
            "\"line_text\": \"09:30-11:00 Choir\", \"time\": \"09:30\", \"end\": \"11:00\"},\n"
            "{\"date\": \"2026-03-15\", \"kind\": \"once\", \"text\": \"15:00 Haircut\", "
            "\"line_text\": \"15:00 Haircut, Salon\", \"time\": \"15:00\", \"end\": null}\n"
            "]\n");
}

TEST(PelmarkAgenda, StartsOnAnyDatePelmarkStartsOnOrToday) {
  struct Case {
    std::string commandLine;
    std::string expected;
  };
  // An empty command line means today, and 7/4 takes its missing year from today's 2026. The
  // two-digit 90 is read as 1990.
  const Case cases[] = {{"", "2026-03-15 Sun\n"},
                        {"12-25-90", "1990-12-25 Tue\n"},
                        {"NOV 5, 1990", "1990-11-05 Mon\n"},
                        {"5 NOV 1990", "1990-11-05 Mon\n"},
                        {"7/4", "2026-07-04 Sat\n"}};
  TempDir dir;
  writeReminderFile({"0000 DALY"});  // a daily line with no text at all lists the day alone
  for (const Case& c : cases) {
    const AgendaOutput result = agendaOf(c.commandLine, 1);
    EXPECT_EQ(result.status, exit_status::kSucceeded) << c.commandLine << result.err;
    // The expected text loses its newline and gains a space and a new one, since the separator is
    // printed even before an empty text: "2026-03-15 Sun" is followed by one blank.
    EXPECT_EQ(result.out, c.expected.substr(0, c.expected.size() - 1) + " \n") << c.commandLine;
  }
}

TEST(PelmarkAgenda, RefusesADateItCannotStartOnWithItsUsualComplaint) {
  TempDir dir;
  writeReminderFile({"0000 DALY pills"});
  // In turn: a day February lacks, a month that does not exist, a year before the calendar's
  // first, 1753, and a word that is no date.
  for (const std::string date : {"2/30/2026", "13/1/2026", "1/1/1752", "tomorrow"}) {
    const AgendaOutput result = agendaOf(date, 1);
    EXPECT_EQ(result.status, exit_status::kNotRun) << date;
    EXPECT_EQ(result.out, "") << date;
    EXPECT_EQ(result.err, refusedStartTextMessage(date) + "\n") << date;
  }
}

TEST(PelmarkAgenda, AMissingOrUnusualFileIsRefusedAndNothingIsCreated) {
  TempDir dir;
  // Both output forms are tried, text and JSON, because neither may create the file the way the
  // calendar screen does when it finds none.
  expectMissingAndUnusualFileRefused("pelmark", "tolva",
                                     {[] { return agendaOf("", 3); }, [] { return agendaOf("", 3, true); }});
}

// The agenda lists, for one day, exactly the rows the main screen lists for it.
TEST(PelmarkAgenda, AgreesWithTheMainScreen) {
  TempDir dir;
  // None of these texts starts with a time, so the agenda keeps file order as the screen does and
  // the two lists can be compared directly. No date selects eight lines, which would make the
  // screen pause and clear its list.
  writeReminderFile({"0315 1991 Dentist at 3", "0000 DALY Vitamins", "0015 MONT Water plants, twice",
                     "0315 YEAR Birthday", "0005 WEEK Choir", "0006 WEEK Chess", "xx0315 1991 set aside",
                     "0316 1991 Pay rent", "0229 YEAR leap"});
  // The dates pick different rules: 3/15/1991 is a Friday and lists Choir, 3/16/1991 a Saturday
  // with Chess and the dated rent, 2/29/1992 brings the leap line, and 3/1/1992 leaves only the
  // daily one.
  for (const std::string date : {"3/15/1991", "3/16/1991", "2/29/1992", "3/1/1992", "6/15/1991"}) {
    const PelmarkRun run = runPelmarkWith("", environmentOn("11-05-1990", date));
    std::string screenList;
    // Rows 17 to 24 are the eight reminder rows; unused ones come back as a bare newline and are
    // dropped.
    for (int row = 17; row <= 24; ++row) {
      const std::string text = rowsText(run.screen, row, row);
      if (text != "\n") screenList += text;
    }
    // The daily line is due on every date, so this keeps two empty lists from passing as
    // agreement.
    EXPECT_NE(screenList.find(" Vitamins\n"), std::string::npos) << date << "\n" << run.screen.text();
    EXPECT_EQ(screenListOf(agendaOf(date, 1).out), screenList) << date;
  }
}

// Over a year and more of a realistic file, the one-read index lists exactly what judging
// every record of the file on every day does.
TEST(PelmarkAgenda, ListsWhatJudgingEveryRecordOnEveryDayLists) {
  TempDir dir;
  // Starting in late December 2023 takes the span over a year's end and through 29 February 2024.
  expectAgendaAgreesWithEveryRecordJudged("tolva", 7, pelmarkListingsOn,
                                          [](int days) { return agendaOf("12/20/2023", days); });
}

}  // namespace
}  // namespace pel::testing
