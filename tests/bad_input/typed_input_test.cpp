#include <gtest/gtest.h>

#include <string>

#include "core/errors/exit_status.h"
#include "tests/support/terminal_test.h"

namespace pel::e2e {
namespace {

// 10,000 typed characters: letters, digits, commas, quotes and blanks, so that every field
// rule meets them.
std::string longAnswer() {
  const std::string pattern = "abc, \"de\" 12-34/56 xyz ";
  std::string answer;
  while (answer.size() < 10000) answer += pattern;
  answer.resize(10000);
  return answer;
}

// The console takes at most this many characters into one typed line and ignores the rest.
constexpr std::size_t kLineRoom = 255;

class LongTypedInput : public TerminalTest {};

TEST_F(LongTypedInput, AReminderText) {
  writeFile("tolva", "");
  start("pelmark");
  terminal().waitForText("F,S and A");
  terminal().press("A");
  terminal().waitForText("What do you want to be reminded of (and what time)?");
  const std::string answer = longAnswer();
  terminal().typeLine(answer);
  terminal().waitForText("OK? ");
  terminal().typeLine("");
  terminal().waitUntil([](const CapturedScreen& s) { return s.row(17).empty(); }, "the dialog closed");
  EXPECT_EQ(readFile("tolva"), "0315 2026 " + answer.substr(0, kLineRoom) + "\r\n");
  // The main screen lists it (up to its first comma) and still works.
  terminal().press("T");
  waitForRow(17, " abc");
  terminal().press("Q");
  terminal().waitForText("ENTER to end");
  terminal().typeLine("");
  EXPECT_EQ(terminal().waitForExit().status, exit_status::kSucceeded);
}

TEST_F(LongTypedInput, TheCalendarsDatePromptRefusesIt) {
  writeFile("tolva", "");
  start("pelmark");
  const CapturedScreen before = terminal().waitForText("F,S and A");
  terminal().press("N");
  terminal().waitForText("offset ? ");
  terminal().typeLine(longAnswer());
  // The refused line scrolls the prompt away long before the redraw: wait for the redraw.
  const CapturedScreen after = terminal().waitForScreen(before.text());
  EXPECT_EQ(after.text(), before.text());
  // An offset of 10,000 digits leaves the calendar's range and is refused the same way.
  terminal().press("N");
  terminal().waitForText("offset ? ");
  terminal().typeLine("+" + std::string(9999, '9'));
  const CapturedScreen offset = terminal().waitForScreen(before.text());
  EXPECT_EQ(offset.text(), before.text());
}

TEST_F(LongTypedInput, TheAgendasDatePromptAndItsAddDialog) {
  writeFile("things", "");
  start("tavrin");
  terminal().waitForText("Scan or End");
  terminal().press("D");
  terminal().waitForText("What date do you want ? ");
  terminal().typeLine(longAnswer());
  terminal().waitForText("Scan or End");
  terminal().press("A");
  converse({{"plus ENTER", "M"}, {"What day of the MONTH", std::string(10000, '7')}});
  // Too many digits for a number: the console says so and asks again.
  terminal().waitForText("Overflow");
  terminal().waitForText("Redo from start");
  terminal().typeLine("15");
  terminal().waitForText("of each month");
  terminal().typeLine(std::string(10000, 'w'));
  terminal().waitForText("of every month");
  terminal().typeLine("");
  terminal().waitForText("Scan or End");
  EXPECT_EQ(readFile("things"), "0015 MONT " + std::string(kLineRoom, 'w') + "\r\n");
  terminal().press("E");
  EXPECT_EQ(terminal().waitForExit().status, exit_status::kSucceeded);
}

}  // namespace
}  // namespace pel::e2e
