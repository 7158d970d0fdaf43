#include "core/command_line/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace pel {
namespace {

std::string commandLineOf(std::vector<const char*> words) {
  return commandLineText(static_cast<int>(words.size()), words.data());
}

TEST(CommandLineText, JoinsTheWordsAfterTheProgramNameUpperCased) {
  struct Case {
    std::vector<const char*> words;
    std::string text;
  };
  const Case cases[] = {
      {{"pelmark"}, ""},
      {{"pelmark", "12/25/1990"}, "12/25/1990"},
      {{"tavrin", "t"}, "T"},
      {{"tavrin", "next", "week"}, "NEXT WEEK"},
      {{"tavrin", "   12-25"}, "12-25"},
      {{"tavrin", "", "x"}, "X"},
      {{"tavrin", "a  b "}, "A  B "},
      {{"tavrin", "\xe4z\xff"}, "\xe4Z\xff"},
      {{"tavrin", "   "}, ""},
      // An ISO date becomes the words both programs read as that date.
      {{"tavrin", "2027-01-20"}, "20 JANUARY 2027"},
      {{"pelmark", " 2024-02-29 "}, "29 FEBRUARY 2024"},
      {{"pelmark", "1990-05-01"}, "1 MAY 1990"},
      // Anything near it is left to the program's own reading.
      {{"pelmark", "2023-02-29"}, "2023-02-29"},
      {{"pelmark", "2027-1-20"}, "2027-1-20"},
      {{"pelmark", "2027-13-01"}, "2027-13-01"},
      {{"tavrin", "2027-01-20", "x"}, "2027-01-20 X"},
      {{"tavrin", "20270120"}, "20270120"},
  };
  for (const Case& c : cases) EXPECT_EQ(commandLineOf(c.words), c.text) << c.text;
  EXPECT_EQ(commandLineText(0, nullptr), "");
}

std::string dateTextOf(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
  return text;
}

TEST(SystemDateText, IsTodaysLocalDateAsMonthDayYear) {
  // In UTC the local date is the calendar date of the system clock, worked out here by
  // calendar arithmetic alone; reading it on both sides allows for midnight in between.
  const char* previous = ::getenv("TZ");
  const std::string saved = previous == nullptr ? "" : previous;
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const auto before = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const std::string text = readSystemDate().text();
  const auto after = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  if (previous == nullptr) {
    ::unsetenv("TZ");
  } else {
    ::setenv("TZ", saved.c_str(), 1);
  }
  ::tzset();

  ASSERT_EQ(text.size(), 10u) << text;
  EXPECT_TRUE(text == dateTextOf(before) || text == dateTextOf(after)) << text;
}

TEST(ProcessEnvironment, HoldsTheDateAndTheCommandLine) {
  const char* words[] = {"pelmark", "11/5/1990"};
  const Environment environment = processEnvironment(2, words);
  EXPECT_EQ(environment.commandLineText, "11/5/1990");
  const std::string& text = environment.systemDate.text();
  EXPECT_EQ(text.size(), 10u);
  EXPECT_EQ(text[2], '-');
  EXPECT_EQ(text[5], '-');
}

}  // namespace
}  // namespace pel
