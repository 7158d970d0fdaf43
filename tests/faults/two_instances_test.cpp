/*
 * Drives two copies of a program in tmux terminals over one shared file and checks that neither
 * loses the other's changes. A test brings the first program to a question in its walk, so the
 * file has been read but not written back, then changes the file from the second program or by
 * hand, and only then answers. Lines added at the end meanwhile are merged into the walk's result.
 * When the old content itself has changed, the result goes to a .new file and the changed file
 * stays.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/terminal_test.h"

namespace pel::e2e {
namespace {

// The 0301 line is the one the purge asks about. The monthly line raises no question, so a single
// answer ends the calendar's walk.
constexpr const char* kTolva = "0301 2026 Past\r\n0015 MONT Water plants\r\n";
constexpr const char* kThings = "0315 2026 Dentist\r\n0015 MONT Water plants\r\n";

// Two programs in one directory: the first is left in its purge or edit walk while the second
// works on the same file.
class TwoInstances : public TerminalTest {
 protected:
  // Waits for the menu before returning, as keys pressed earlier could be lost. The reference
  // stays good until second_ is set again.
  TmuxTerminal& startSecond(const std::string& program) {
    testing::TerminalProgram run;
    run.program = testing::programPath(program);
    second_ = std::make_unique<TmuxTerminal>(dir_.path(), run);
    second_->waitForText(program == "pelmark" ? "F,S and A" : "Scan or End");
    return *second_;
  }

  // The calendar's walk, waiting at the question for its first past reminder.
  void startCalendarPurge(TmuxTerminal& terminal) {
    terminal.waitForText("F,S and A");
    terminal.press("P");
    terminal.waitForText("To purge Periodic");
    terminal.typeLine("");
    terminal.waitForText("To edit any line");
    terminal.typeLine("");
    terminal.waitForText("0301 2026 Past");
    terminal.waitForText("Delete ? ");
  }

  // The caller must have the terminal at its menu. The text is typed without a date; the program
  // supplies it.
  static void addWithCalendar(TmuxTerminal& terminal, const std::string& text) {
    terminal.press("A");
    terminal.waitForText("(and what time)?");
    terminal.typeLine(text);
    terminal.waitForText("OK? ");
    terminal.typeLine("");
    // Reading the file before the dialog is gone could race with the add.
    terminal.waitUntil([](const CapturedScreen& s) { return s.row(17).empty(); }, "the dialog closed");
  }

  // Declared in the derived class, so it is destroyed before the inherited dir_ it works in.
  std::unique_ptr<TmuxTerminal> second_;
};

TEST_F(TwoInstances, AnAddDuringTheCalendarsPurgeIsKept) {
  writeFile("tolva", kTolva);
  start("pelmark");
  startCalendarPurge(terminal());
  // The add goes through while the purge still waits for its answer.
  addWithCalendar(startSecond("pelmark"), "Added meanwhile");
  EXPECT_TRUE(terminal().screen().contains("Delete ? "));
  EXPECT_EQ(readFile("tolva"), std::string(kTolva) + "0315 2026 Added meanwhile\r\n");
  terminal().typeLine("y");
  terminal().waitForText("F,S and A");
  EXPECT_EQ(readFile("tolva"), "0015 MONT Water plants\r\n0315 2026 Added meanwhile\r\n");
  // The backup holds the file as the purge first read it, without the line added later.
  EXPECT_EQ(readFile("tolva.bak"), kTolva);
  EXPECT_FALSE(std::filesystem::exists("tolva.new"));
  // The purging program lists the line it did not know of.
  terminal().press("T");
  EXPECT_EQ(waitForRow(18, " Added meanwhile").row(17), " Water plants");
}

TEST_F(TwoInstances, AnAddDuringTheAgendasEditIsKept) {
  writeFile("things", kThings);
  start("tavrin");
  terminal().waitForText("Scan or End");
  terminal().press("P");
  // D drops the Dentist line, and the walk then stands at the monthly line while the second
  // program adds its own.
  converse({{"otherwise quit purge", "E"}, {"0315 2026 Dentist", "D"}});
  terminal().waitForText("0015 MONT Water plants");
  TmuxTerminal& second = startSecond("tavrin");
  second.press("A");
  second.waitForText("(and what time)?");
  second.typeLine("Added meanwhile");
  second.waitForText("OK? ");
  second.typeLine("");
  second.waitForText(" Added meanwhile");
  terminal().typeLine("E");
  terminal().waitForText("Retype the whole line");
  // The retyped line replaces the old one with its key, so 0015 becomes 0016 in the merged file.
  terminal().typeLine("0016 MONT Water plants");
  terminal().waitForText("Scan or End");
  EXPECT_EQ(readFile("things"), "0016 MONT Water plants\r\n0315 2026 Added meanwhile\r\n");
  EXPECT_FALSE(std::filesystem::exists("things.new"));
}

TEST_F(TwoInstances, AFileChangedOtherwiseIsNotOverwrittenAndBothVersionsSurvive) {
  writeFile("tolva", kTolva);
  start("pelmark");
  startCalendarPurge(terminal());
  // The first line differs here, so the file is no longer the content the purge read plus lines at
  // its end, and the results cannot be merged.
  const std::string byHand = "0301 2026 Past, changed by hand\r\n0015 MONT Water plants\r\n";
  writeFile("tolva", byHand);
  terminal().typeLine("y");
  const CapturedScreen screen = terminal().waitForText("tolva.new");
  EXPECT_TRUE(screen.contains("TOLVA was changed by another program during the purge")) << screen.text();
  EXPECT_EQ(readFile("tolva"), byHand);
  EXPECT_EQ(readFile("tolva.new"), "0015 MONT Water plants\r\n");
  terminal().typeLine("");
  terminal().waitForText("F,S and A");
  EXPECT_EQ(readFile("tolva"), byHand);
}

TEST_F(TwoInstances, OfTwoPurgesAtOnceTheLaterOneSetsItsResultAside) {
  writeFile("tolva", kTolva);
  start("pelmark");
  startCalendarPurge(terminal());
  testing::TerminalProgram run;
  run.program = testing::programPath("pelmark");
  second_ = std::make_unique<TmuxTerminal>(dir_.path(), run);
  // Both walks must have read the old file before either is answered, otherwise the second would
  // simply start from the first one's result.
  startCalendarPurge(*second_);
  terminal().typeLine("y");
  terminal().waitForText("F,S and A");
  EXPECT_EQ(readFile("tolva"), "0015 MONT Water plants\r\n");
  // The answer s keeps the line with xx in front instead of deleting it, so the two results differ
  // and tolva.new can be told from tolva.
  second_->typeLine("s");
  second_->waitForText("tolva.new");
  EXPECT_EQ(readFile("tolva"), "0015 MONT Water plants\r\n");
  EXPECT_EQ(readFile("tolva.new"), "xx0301 2026 Past\r\n0015 MONT Water plants\r\n");
}

}  // namespace
}  // namespace pel::e2e
