/*
 * Prints the closing screen, waits for an answer and prints one extra message when that answer
 * matches a fixed code.
 */
#include "pelmark/sign_off.h"

#include <array>
#include <string_view>

#include "core/text/text.h"

#ifndef PEL_VERSION
// A build that defines this must give a quoted string, because kVersionLine joins it to its
// neighbours by literal concatenation.
#define PEL_VERSION "1.0.0"
#endif

namespace pel {

namespace {

constexpr std::string_view kVersionLine =
    "pelmark " PEL_VERSION " - calendar and reminders for the text console";
constexpr std::array<std::string_view, 3> kCredits{
    "Three months at a glance, reminders from tolva",
    "Arrows step by month, N jumps to any date",
    "Written in C++20 for the 80 by 25 text screen",
};
constexpr std::string_view kHiddenMessageCode = "KWP?";

constexpr int kVersionColumn = 12;
constexpr int kCreditColumn = 20;

}  // namespace

void showSignOff(Console& console, const std::string& hiddenMessage) {
  for (int i = 0; i < 3; ++i) console.printLine();
  console.tabTo(kVersionColumn);
  console.printLine(kVersionLine);
  for (const std::string_view credit : kCredits) {
    console.tabTo(kCreditColumn);
    console.printLine(credit);
  }
  for (int i = 0; i < 3; ++i) console.printLine();
  const std::string answer = console.askText("ENTER to end", AskForm::plain);
  // The answer is upper-cased first, so the code must be stored in capitals; any other answer, an
  // empty one included, returns without a message.
  if (text::upperCase(answer) == kHiddenMessageCode) console.printLine(hiddenMessage);
}

}  // namespace pel
