/*
 * Checks what the console does while a user types an answer: the prompt it shows, the echo, the
 * editing keys, the redo of a refused answer, and where the cursor ends. A test queues keys in the
 * scripted backend before it calls the console, because a read with no key left throws InputEnded.
 * The console takes the keys one at a time, and the test then compares the returned text or fields
 * with the screen. The last tests use the backend directly, to fix how it splits a string into
 * keys and counts waits.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/console/console.h"
#include "core/console/keys.h"
#include "core/console/scripted_backend.h"
#include "tests/support/screen_text.h"

namespace pel {
namespace {

using testing::shownText;

class PromptedRead : public ::testing::Test {
 protected:
  // Declared before the console, which is built on a reference to it and so must be constructed
  // after it and destroyed before it.
  ScriptedBackend backend;
  Console console{backend};
};

TEST_F(PromptedRead, QuestionFormShowsTheQuestionMarkAndMovesToTheNextLine) {
  backend.type("Dentist\r");
  console.print("Before: ");
  EXPECT_EQ(console.askText("What", AskForm::question), "Dentist");
  EXPECT_EQ(shownText(console.screen()), "Before: What? Dentist\n");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
}

TEST_F(PromptedRead, AnEmptyPromptStillShowsTheQuestionMark) {
  backend.type("x\r");
  console.askText("", AskForm::question);
  EXPECT_EQ(console.screen().rowText(1), "? x");
}

// The plain form adds neither a question mark nor a blank, and a bare Enter is a valid empty
// answer, not a reason to ask again.
TEST_F(PromptedRead, PlainFormShowsThePromptAlone) {
  backend.type("\r");
  EXPECT_EQ(console.askText("more - Hit ENTER", AskForm::plain), "");
  EXPECT_EQ(shownText(console.screen()), "more - Hit ENTER\n");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
}

// The empty prompt still gives "? ", so 2 cells and the 12 typed ones put the cursor at column 15.
// Enter ends the answer without moving to row 2.
TEST_F(PromptedRead, StayFormLeavesTheCursorBehindTheTypedText) {
  backend.type("Water plants\r");
  EXPECT_EQ(console.askText("", AskForm::stay), "Water plants");
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 15);
}

// The comma splits the answer into two fields where one is wanted. Both attempts and the message
// stay on the screen, one row each, which leaves the cursor on row 4.
TEST_F(PromptedRead, AWrongNumberOfFieldsIsRedoneFromThePrompt) {
  backend.type("Dentist, bring card\rDentist\r");
  EXPECT_EQ(console.askText("OK", AskForm::question), "Dentist");
  EXPECT_EQ(shownText(console.screen()),
            "OK? Dentist, bring card\n"
            "Redo from start\n"
            "OK? Dentist\n");
  EXPECT_EQ(console.row(), 4);
}

// 12x is no number at all, while 40000 is one that exceeds the 16-bit maximum of 32767; that case
// prints Overflow before the same redo message.
TEST_F(PromptedRead, AMalformedNumberIsRedoneAndAnOutOfRangeOneOverflowsFirst) {
  backend.type("12x\r40000\r-7\r");
  EXPECT_EQ(console.askInteger("", AskForm::question), -7);
  EXPECT_EQ(shownText(console.screen()),
            "? 12x\n"
            "Redo from start\n"
            "? 40000\n"
            "Overflow\n"
            "Redo from start\n"
            "? -7\n");
}

// Enter leaves the cursor behind the text in this form, so a redo has to end the line itself or
// its message would follow "a,b" on the same row. After the accepted answer the cursor stays
// behind "Say? c", at column 7.
TEST_F(PromptedRead, RedoInTheStayFormEndsTheTypedLineFirst) {
  backend.type("a,b\rc\r");
  EXPECT_EQ(console.askText("Say", AskForm::stay), "c");
  EXPECT_EQ(shownText(console.screen()),
            "Say? a,b\n"
            "Redo from start\n"
            "Say? c\n");
  EXPECT_EQ(console.row(), 3);
  EXPECT_EQ(console.column(), 7);
}

TEST_F(PromptedRead, RedoAfterALineThatFilledItsRowPrintsNoEmptyLine) {
  // 76 typed characters after "? " reach column 80 and wrap: the cursor is already at
  // column 1 when the line ends, as it is in the question form.
  backend.type("x" + std::string(77, ',') + "\r\r");
  // The second Enter answers the repeated prompt with one empty field, which a text question
  // accepts. The last row reads "?" because the prompt's trailing blank is not part of the
  // compared text.
  console.askText("", AskForm::stay);
  EXPECT_EQ(shownText(console.screen()), "? x" + std::string(77, ',') +
                                             "\n"
                                             "Redo from start\n"
                                             "?\n");
}

// Quotes keep a comma inside one field and are not part of the value; the blank before the opening
// quote is skipped.
TEST_F(PromptedRead, AskReturnsSeveralFieldsInOrder) {
  backend.type("12, \"a, b\"\r");
  const FieldKind kinds[] = {FieldKind::integer, FieldKind::text};
  const std::vector<Field> fields = console.ask("Day, text", AskForm::question, kinds);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].integer, 12);
  EXPECT_EQ(fields[1].text, "a, b");
}

TEST_F(PromptedRead, ReadLineShowsThePromptAloneAndKeepsCommas) {
  backend.type("Dentist, bring card\r");
  EXPECT_EQ(console.readLine("What do you want to say? "), "Dentist, bring card");
  EXPECT_EQ(shownText(console.screen()), "What do you want to say? Dentist, bring card\n");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
}

TEST_F(PromptedRead, TypedCharactersEchoInTheCurrentColours) {
  console.setColour(14, 1);
  backend.type("ab\r");
  console.readLine("");
  EXPECT_EQ(console.screen().at(1, 1), (Cell{U'a', 14, 1}));
  EXPECT_EQ(console.screen().at(1, 2), (Cell{U'b', 14, 1}));
}

// The three letters overwrite 0, 1 and 2. The two backspaces blank the cells of c and b, and X
// takes the second cell. The third stays blank, since the digit that stood there is not brought
// back.
TEST_F(PromptedRead, BackspaceRemovesTheLastCharacterAndBlanksItsCell) {
  console.print("0123456789");
  console.place(1, 1);
  backend.type("abc\b\bX\r");
  EXPECT_EQ(console.readLine(""), "aX");
  EXPECT_EQ(console.screen().rowText(1), "aX 3456789");  // c was typed over 2, then removed
}

// The accented letter is two bytes but one character. Removing a single byte would leave a broken
// sequence in the line.
TEST_F(PromptedRead, BackspaceRemovesAWholeUtf8Character) {
  backend.type("caf\xC3\xA9\b\xC3\xA8\r");
  EXPECT_EQ(console.readLine(""), "caf\xC3\xA8");
  EXPECT_EQ(console.screen().rowText(1), "caf\xC3\xA8");
}

// The letters a, b and c fill columns 78 to 80 and d wraps to row 2. Three backspaces must step
// back over the row break to column 79, where Z lands.
TEST_F(PromptedRead, BackspaceWorksAcrossAWrappedRow) {
  console.place(1, 78);
  backend.type("abcd\b\b\bZ\r");
  EXPECT_EQ(console.readLine(""), "aZ");
  EXPECT_EQ(shownText(console.screen()), std::string(77, ' ') + "aZ\n");
  EXPECT_EQ(console.row(), 2);
}

// Typing c scrolls the two-row window, so b, typed on row 25, now stands on row 24. The second
// backspace has to blank it there.
TEST_F(PromptedRead, BackspaceWorksAfterTheWindowScrolled) {
  console.setWindow(24, 25);
  console.place(25, 79);
  backend.type("abc\b\b\r");  // "c" lands on a new bottom row
  EXPECT_EQ(console.readLine(""), "a");
  EXPECT_EQ(console.screen().rowText(24), std::string(78, ' ') + "a");
  EXPECT_EQ(console.screen().rowText(25), "");
}

// The backspaces must stop at the start of the answer, or they would eat into the prompt printed
// before it.
TEST_F(PromptedRead, BackspaceOnAnEmptyLineDoesNothing) {
  console.print("Q? ");
  backend.type("\b\bok\r");
  EXPECT_EQ(console.readLine(""), "ok");
  EXPECT_EQ(console.screen().rowText(1), "Q? ok");
}

TEST_F(PromptedRead, SpecialAndControlKeysAreIgnoredWhileEditing) {
  backend.type("a");
  backend.press(keys::special(keys::kScanLeft));
  backend.press(keys::special(keys::kScanF1));
  backend.press(keys::special(16));  // Alt-Q
  backend.type("\x1b\x01\nb\r");
  EXPECT_EQ(console.readLine(""), "ab");
  EXPECT_EQ(console.screen().rowText(1), "ab");
}

// A typed Tab is part of the line; the field rules treat it as they treat a blank, and it shows
// as one cell holding the code page 437 glyph of byte 9.
struct TabCase {
  const char* name;
  const char* typed;
  // Selects the field kind asked for and which of the next two values is compared; the other one
  // is a filler.
  bool integer;
  std::string text;     // the text field's value
  std::int16_t number;  // the integer field's value
  const char* shown;    // row 1 after the answer
};

// gtest names a failing case by its parameter: its name, not a dump of its bytes.
void PrintTo(const TabCase& tab, std::ostream* out) { *out << tab.name; }

class TypedTab : public PromptedRead, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TypedTab, StaysInTheLine) {
  const TabCase& c = GetParam();
  backend.type(c.typed);
  const FieldKind kinds[] = {c.integer ? FieldKind::integer : FieldKind::text};
  const std::vector<Field> fields = console.ask("", AskForm::question, kinds);
  if (c.integer) {
    EXPECT_EQ(fields.front().integer, c.number);
  } else {
    EXPECT_EQ(fields.front().text, c.text);
  }
  EXPECT_EQ(console.screen().rowText(1), c.shown);
}

// The names use letters and underscores because gtest rejects blanks in them. Skipped tabs are
// missing from the value but still visible on the row.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedTab,
    ::testing::Values(TabCase{"inside_a_text", "a\tb\r", false, "a\tb", 0, "? a\u25CBb"},
                      TabCase{"leading_tabs_are_skipped", "\t \tDentist\r", false, "Dentist", 0,
                              "? \u25CB \u25CBDentist"},
                      TabCase{"backspace_removes_it", "a\t\bb\r", false, "ab", 0, "? ab"},
                      TabCase{"around_a_number", "\t-3\t\r", true, "", -3, "? \u25CB-3\u25CB"}),
    [](const auto& info) { return std::string(info.param.name); });

// A parser that merely dropped the tab would also return -31 from the first line, so the message
// on row 2 is what proves the redo.
TEST_F(PromptedRead, ATabInsideANumberIsRedoneFromStart) {
  backend.type("-3\t1\r-31\r");
  EXPECT_EQ(console.askInteger("", AskForm::question), -31);
  EXPECT_EQ(console.screen().rowText(2), "Redo from start");
}

// Keys past the limit are dropped, not held back: one backspace after 300 letters removes the last
// accepted one and makes room for the exclamation mark.
TEST_F(PromptedRead, ATypedLineStopsAtItsLongestLength) {
  backend.type(std::string(300, 'k') + "\b!\r");
  const std::string line = console.readLine("");
  EXPECT_EQ(line, std::string(Console::kMaxLineLength - 1, 'k') + "!");
  EXPECT_EQ(console.row(), 5);  // 255 cells fill three rows and 15 columns, then the line ends
}

TEST_F(PromptedRead, RawBytesTypedShowAsTheirGlyphsAndArriveUnchanged) {
  backend.press("\x81");
  backend.type("\r");
  EXPECT_EQ(console.readLine(""), "\x81");
  EXPECT_EQ(console.screen().rowText(1), "ü");
}

// Five waits are counted for four keys, because the call that finds the script empty counts too.
TEST(ScriptedBackend, TypesOneKeyPerCharacterAndEndsTheInputWhenEmpty) {
  ScriptedBackend backend{"a\xC3\xA9\r"};
  backend.press(keys::special(keys::kScanRight));
  const Screen screen;
  EXPECT_EQ(backend.keysLeft(), 4u);
  EXPECT_EQ(backend.waitKey(screen), "a");
  EXPECT_EQ(backend.waitKey(screen), "\xC3\xA9");
  EXPECT_EQ(backend.waitKey(screen), "\r");
  EXPECT_EQ(backend.waitKey(screen), keys::special(keys::kScanRight));
  EXPECT_THROW(backend.waitKey(screen), InputEnded);
  EXPECT_EQ(backend.waits(), 5);
}

TEST(ScriptedBackend, KeepsTheScreenItWasLastShown) {
  ScriptedBackend backend{"x"};
  Console console{backend};
  console.print("shown");
  EXPECT_EQ(console.readKey(), "x");
  EXPECT_EQ(backend.lastShown().rowText(1), "shown");
  EXPECT_THROW(console.readKey(), InputEnded);
}

// C3 opens a two-byte character, but z cannot continue it, so z must not be swallowed with it.
TEST(ScriptedBackend, AnInvalidByteIsAKeyOfItsOwn) {
  ScriptedBackend backend{"\xC3z\xFF"};
  const Screen screen;
  EXPECT_EQ(backend.waitKey(screen), "\xC3");
  EXPECT_EQ(backend.waitKey(screen), "z");
  EXPECT_EQ(backend.waitKey(screen), "\xFF");
}

}  // namespace
}  // namespace pel
