/*
 * Checks how a time of day at the start of a reminder text becomes minutes since midnight, and how
 * minutes become clock text again. A table pairs texts with the expected start, end and remaining
 * text, where an empty start means the text counts as untimed. The clock tests cover a single bare
 * time with nothing around it.
 */
#include "core/reminders/reminder_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace pel::reminder {
namespace {

TEST(ReminderTime, IsReadFromTheTextsStartOnly) {
  struct Case {
    std::string_view text;
    // Minutes since midnight: 09:30 is 9 * 60 + 30 = 570. An end may be smaller than its start, as
    // 22:00-01:00 gives 1320 and 60.
    std::optional<int> start;
    std::optional<int> end;
    std::string_view rest;
  };
  const Case cases[] = {
      {"15:00 Haircut @ Salon", 900, std::nullopt, "Haircut @ Salon"},
      {"09:30-11:00 Meeting", 570, 660, "Meeting"},
      {"00:00 Midnight", 0, std::nullopt, "Midnight"},
      {"23:59", 1439, std::nullopt, ""},
      {"22:00-01:00 Night shift", 1320, 60, "Night shift"},
      // Not a time of the day, or not alone at the start: untimed.
      {"24:00 Late", std::nullopt, std::nullopt, ""},
      {"12:60 Odd", std::nullopt, std::nullopt, ""},
      {"9:30 Short hour", std::nullopt, std::nullopt, ""},
      {"15:00h Glued", std::nullopt, std::nullopt, ""},
      {"15:00- Open end", std::nullopt, std::nullopt, ""},
      {"15:00-16 Cut end", std::nullopt, std::nullopt, ""},
      {" 15:00 Blank first", std::nullopt, std::nullopt, ""},
      {"Dentist at 15:00", std::nullopt, std::nullopt, ""},
      {"15.00 Dots", std::nullopt, std::nullopt, ""},
      {"", std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const std::optional<Timing> timing = timingOf(c.text);
    // A mismatch stops the test here, because the lines below read through both optionals. Untimed
    // rows leave at the next line, so their end and rest are not compared.
    ASSERT_EQ(timing.has_value(), c.start.has_value()) << c.text;
    if (!timing) continue;
    EXPECT_EQ(timing->start, *c.start) << c.text;
    EXPECT_EQ(timing->end, c.end) << c.text;
    EXPECT_EQ(c.text.substr(timing->textStart), c.rest) << c.text;
  }
}

TEST(ReminderTime, AClockAloneIsReadExactly) {
  EXPECT_EQ(clockMinutes("08:00"), 480);
  EXPECT_EQ(clockMinutes("23:59"), 1439);
  for (const std::string_view text : {"8:00", "08:00 ", "24:00", "08:60", "0800", "", "off"})
    EXPECT_EQ(clockMinutes(text), std::nullopt) << text;
}

TEST(ReminderTime, ClockTextHasTwoDigitsEach) {
  EXPECT_EQ(clockText(0), "00:00");
  EXPECT_EQ(clockText(570), "09:30");
  EXPECT_EQ(clockText(1439), "23:59");
}

}  // namespace
}  // namespace pel::reminder
