#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/pelmark/pelmark_run.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

// Today 5 November 1990, a Monday: November is today's month, drawn in the red scheme.
TEST(MainScreen, DrawsThreeMonthsTheLegendAndTheDaysReminders) {
  TempDir dir;
  writeReminderFile({"1105 1990 Dentist", "0000 DALY Pills", "1106 1990 Not today"});
  const PelmarkRun run = runPelmarkWith("");
  EXPECT_EQ(run.screen.text(),
            "\n"
            "   October, 1990             November, 1990             December, 1990\n"
            "\n"
            "Su M  Tu W  Th F  Sa       Su M  Tu W  Th F  Sa       Su M  Tu W  Th F  Sa\n"
            "    1  2  3  4  5  6                    1  2  3                          1\n"
            " 7  8  9 10 11 12 13        4  5  6  7  8  9 10        2  3  4  5  6  7  8\n"
            "14 15 16 17 18 19 20       11 12 13 14 15 16 17        9 10 11 12 13 14 15\n"
            "21 22 23 24 25 26 27       18 19 20 21 22 23 24       16 17 18 19 20 21 22\n"
            "28 29 30 31                25 26 27 28 29 30          23 24 25 26 27 28 29\n"
            "                                                      30 31\n"
            "\n"
            "\n"
            "Today, Quit, Newdate, Arrows, Add or Purge\n"
            "First date Second date for days between\n"
            " F,S and A are used AFTER selecting a date\n"
            "\n"
            " Dentist\n"
            " Pills\n"
            "\n\n\n\n\n\n\n");
  const Screen& s = run.screen;

  // Today's month: indent 15 on 4, digits 14 on 4, today 0 on 7, fill 13 on 4.
  EXPECT_EQ(coloursAt(s, 5, 28), "15/4");
  EXPECT_EQ(coloursAt(s, 5, 39), "15/4");
  EXPECT_EQ(coloursAt(s, 5, 41), "14/4");
  EXPECT_EQ(coloursAt(s, 6, 31), "0/7");
  EXPECT_EQ(coloursAt(s, 6, 32), "0/7");
  EXPECT_EQ(coloursAt(s, 6, 33), "14/4");
  EXPECT_EQ(coloursAt(s, 9, 45), "14/4");
  EXPECT_EQ(coloursAt(s, 9, 46), "13/4");
  EXPECT_EQ(coloursAt(s, 9, 48), "13/4");
  EXPECT_EQ(coloursAt(s, 9, 49), "7/0");
  // Other months: one black-on-white block, no mark on the 5th.
  EXPECT_EQ(coloursAt(s, 5, 1), "0/7");
  EXPECT_EQ(coloursAt(s, 5, 17), "0/7");
  EXPECT_EQ(coloursAt(s, 10, 61), "0/7");
  EXPECT_EQ(coloursAt(s, 10, 75), "0/7");
  EXPECT_EQ(coloursAt(s, 10, 76), "7/0");
  // Titles and headings in the normal colours.
  EXPECT_EQ(coloursAt(s, 2, 30), "7/0");
  EXPECT_EQ(coloursAt(s, 4, 28), "7/0");

  // The legend's key letters in bright white, the rest in white.
  for (const int column : {1, 8, 14, 31, 38}) EXPECT_EQ(coloursAt(s, 13, column), "15/0") << column;
  for (const int column : {2, 7, 9, 15, 32, 39}) EXPECT_EQ(coloursAt(s, 13, column), "7/0") << column;
  EXPECT_EQ(coloursAt(s, 14, 1), "15/0");
  EXPECT_EQ(coloursAt(s, 14, 12), "15/0");
  EXPECT_EQ(coloursAt(s, 14, 13), "7/0");
  EXPECT_EQ(coloursAt(s, 15, 2), "7/0");

  // A dated reminder in bright white, the others in white.
  EXPECT_EQ(coloursAt(s, 17, 2), "15/0");
  EXPECT_EQ(coloursAt(s, 18, 2), "7/0");
}

TEST(MainScreen, MarksThePromptedDateInEitherScheme) {
  TempDir dir;
  writeReminderFile({});
  // In today's month the prompted 20 November; next, 25 December in the following month.
  const PelmarkRun inTodaysMonth = runPelmarkWith("N11/20/1990\r");
  EXPECT_EQ(inTodaysMonth.screen.rowText(7).substr(27, 20), "11 12 13 14 15 16 17");
  EXPECT_EQ(coloursAt(inTodaysMonth.screen, 8, 34), "15/0");
  EXPECT_EQ(coloursAt(inTodaysMonth.screen, 8, 35), "15/0");
  EXPECT_EQ(coloursAt(inTodaysMonth.screen, 8, 36), "14/4");
  EXPECT_EQ(coloursAt(inTodaysMonth.screen, 6, 31), "0/7");  // today keeps its mark

  // 25 December 1990 lies in the following month of a November screen (row 9, cols 61-62).
  const PelmarkRun elsewhere = runPelmarkWith("N12/25/1990\r4");
  EXPECT_EQ(elsewhere.screen.rowText(2).substr(29, 14), "November, 1990");
  EXPECT_EQ(coloursAt(elsewhere.screen, 9, 61), "14/1");
  EXPECT_EQ(coloursAt(elsewhere.screen, 9, 62), "14/1");
  EXPECT_EQ(coloursAt(elsewhere.screen, 9, 63), "0/7");
  // The same day of another year is not marked outside today's month.
  const PelmarkRun otherYear = runPelmarkWith("N12/25/1991\rT");
  EXPECT_EQ(coloursAt(otherYear.screen, 9, 61), "0/7");
}

// Sunday 4 November 1990 against a small file of every kind of record.
TEST(MainScreen, ListsTheRecordsThatTheRulesSelect) {
  TempDir dir;
  writeReminderFile({
      "1104 1990 Dentist, bring card",
      "xx1104 1990 Set aside",
      "zz0000 DALY Deleted",
      "1234 DALY Pills",
      "0000 WEEK Church",
      "0001 WEEK Monday club",
      "0004 MONT Rent",
      "1104 YEAR Anniversary",
      "1104 1991 Next year",
      "0101 YEAR New year, 1104 YEAR split off",
  });
  const PelmarkRun sunday = runPelmarkWith("", environmentOn("11-05-1990", "11/4/1990"));
  EXPECT_EQ(rowsText(sunday.screen, 16, 25),
            "\n"
            " Dentist\n"
            " Pills\n"
            " Church\n"
            " Rent\n"
            " Anniversary\n"
            " split off\n"
            "\n\n\n");
  EXPECT_EQ(coloursAt(sunday.screen, 17, 2), "15/0");
  EXPECT_EQ(coloursAt(sunday.screen, 18, 2), "7/0");

  const PelmarkRun monday = runPelmarkWith("");
  EXPECT_EQ(rowsText(monday.screen, 17, 19), " Pills\n Monday club\n\n");
}

std::vector<std::string> dailyLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("0000 DALY Reminder " + std::to_string(i));
  return lines;
}

TEST(MainScreen, PausesAfterEveryEightRemindersAndClearsTheWindow) {
  TempDir dir;
  writeReminderFile(dailyLines(10));
  const PelmarkRun run = runPelmarkWith("\r");
  // The first wait was the pause; the key loop then waited with the last two listed.
  EXPECT_EQ(run.waits, 2);
  EXPECT_EQ(rowsText(run.screen, 16, 20), "\n Reminder 9\n Reminder 10\n\n\n");

  const PelmarkRun paused = runPelmarkWith("");
  EXPECT_EQ(rowsText(paused.lastShown, 16, 25),
            "\n"
            " Reminder 1\n Reminder 2\n Reminder 3\n Reminder 4\n"
            " Reminder 5\n Reminder 6\n Reminder 7\n Reminder 8\n"
            "more - Hit ENTER\n");
}

TEST(MainScreen, ExactlyEightStillPauseAndLeaveTheWindowEmpty) {
  TempDir dir;
  writeReminderFile(dailyLines(8));
  const PelmarkRun run = runPelmarkWith("\r");
  EXPECT_EQ(run.waits, 2);
  EXPECT_EQ(rowsText(run.screen, 16, 25), std::string(10, '\n'));

  writeReminderFile(dailyLines(7));
  EXPECT_EQ(runPelmarkWith("").waits, 1);  // seven never pause
}

TEST(MainScreen, CountsAReminderOnceHoweverManyRowsItTakes) {
  TempDir dir;
  std::vector<std::string> lines = dailyLines(7);
  lines.insert(lines.begin(), "0000 DALY " + std::string(100, 'L'));
  writeReminderFile(lines);
  const PelmarkRun run = runPelmarkWith("");
  EXPECT_EQ(run.screen.rowText(25), "more - Hit ENTER");
}

// Sunday 4 November 1990: a file whose due records of every kind lie among records that miss the
// day by their key, their kind or their year, over three pages.
std::vector<std::string> threePagesOfReminders() {
  std::vector<std::string> lines{"0101 YEAR New year, 1104 YEAR Split off", "  1104 1990 Led by blanks"};
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    for (const std::string& line :
         {"1104 1990 Dated " + n, "1104 1991 Next year " + n, "0004 MONT Monthly " + n,
          "0004 WEEK Thursday " + n, "0000 WEEK Weekly " + n, "0000 MONT Never " + n, "9999 DALY Daily " + n,
          "zz0000 DALY Deleted " + n, "1104 YEAR Yearly " + n, "1105 1990 Tomorrow " + n,
          "xx1104 1990 Set aside " + n}) {
      lines.push_back(line);
    }
  }
  lines.push_back("0000 DALY Last");
  return lines;
}

// What each page lists, in the file's order, eight to a page.
const char* const kThreePages[] = {
    " Split off\n Led by blanks\n Dated 1\n Monthly 1\n"
    " Weekly 1\n Daily 1\n Yearly 1\n Dated 2\n"
    "more - Hit ENTER\n",
    " Monthly 2\n Weekly 2\n Daily 2\n Yearly 2\n"
    " Dated 3\n Monthly 3\n Weekly 3\n Daily 3\n"
    "more - Hit ENTER\n",
    " Yearly 3\n Last\n\n\n\n\n\n\n\n",
};

TEST(MainScreen, ListsTheDueRecordsPageByPageInTheFileOrder) {
  TempDir dir;
  std::vector<std::string> lines = threePagesOfReminders();
  writeReminderFile(lines);
  const Environment sunday = environmentOn("11-05-1990", "11/4/1990");
  for (int page = 0; page < 3; ++page) {
    const PelmarkRun run = runPelmarkWith(std::string(static_cast<std::size_t>(page), '\r'), sunday);
    EXPECT_EQ(run.waits, page + 1);
    EXPECT_EQ(rowsText(run.lastShown, 17, 25), kThreePages[page]) << "page " << page + 1;
  }
  // Only the dated ones in the highlight.
  const PelmarkRun second = runPelmarkWith("\r", sunday);
  EXPECT_EQ(coloursAt(second.lastShown, 21, 2), "15/0");
  EXPECT_EQ(coloursAt(second.lastShown, 20, 2), "7/0");
  EXPECT_EQ(coloursAt(second.lastShown, 22, 2), "7/0");
}

// The scan goes on reading the file it opened while a page waits: what is added to that file
// then is listed on a later page, and a file put in its place is not read until the next screen.
TEST(MainScreen, AWaitingPageKeepsTheFileItOpened) {
  TempDir dir;
  writeReminderFile(threePagesOfReminders());
  const Environment sunday = environmentOn("11-05-1990", "11/4/1990");
  const PelmarkRun appended = runPelmarkActing(
      "\r\r",
      [](int key) {
        if (key == 1)
          std::ofstream("tolva", std::ios::binary | std::ios::app) << "0000 DALY Added while waiting\r\n";
      },
      sunday);
  EXPECT_EQ(rowsText(appended.screen, 17, 20), " Yearly 3\n Last\n Added while waiting\n\n");

  writeReminderFile(threePagesOfReminders());
  const PelmarkRun replaced = runPelmarkActing(
      "\r\r",
      [](int key) {
        if (key != 1) return;
        writeFile("new", "0000 DALY From the new file\r\n");
        std::filesystem::rename("new", "tolva");
      },
      sunday);
  EXPECT_EQ(rowsText(replaced.screen, 17, 25), kThreePages[2]);
}

}  // namespace
}  // namespace pel::testing
