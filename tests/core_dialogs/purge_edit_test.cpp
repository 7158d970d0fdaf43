/*
 * Runs the purge and edit routine on small reminder files and checks the rewritten file, its
 * backup and the screen. The routine asks its opening questions, copies the file to a .bak, walks
 * the lines with a question for those it offers, and then rewrites the file. The pelmark book
 * offers lines by date and kind unless E chooses editing; the tavrin book knows editing alone and
 * returns at once without E. Scripts hold exactly one answer per question, so the count of keys
 * left shows how many lines were offered. The later tests make the backup or the rewrite fail and
 * check what remains on disk.
 */
#include "core/dialogs/purge_edit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/console/backend.h"
#include "core/errors/runtime_error.h"
#include "programs/program_descriptions.h"
#include "tests/core_dialogs/dialog_harness.h"
#include "tests/support/error_checks.h"
#include "tests/support/file_faults.h"

namespace pel {
namespace {

using testing::blankRows;
using testing::fileOf;
using testing::FileSizeLimit;
using testing::raisesError;
using testing::readFile;
using testing::rowsText;
using testing::writeFile;

// One line of each sort the purge tells apart, in file order.
const std::string kFixture = fileOf({
    "0301 1995 Dentist, early March",  // dated, 1 March of a later year
    "0320 1980 Tax",                   // dated, 20 March
    "0315 1990 Ides",                  // dated, 15 March
    "0015 MONT Rent",                  //
    "0000 WEEK Church",                // weekly for Sunday: key 0000
    "0000 DALY Stretch",               //
    "1225 YEAR Xmas",                  //
    "xx0210 1990 Set aside",           // never offered again
    "zz0101 1990 Marked by hand",      // dropped at every rewrite
    "0110 1991 Jan tenth",             // dated, 10 January
});

// The fixture after a rewrite in which nothing was marked.
const std::string kFixtureRewritten = fileOf({
    "0301 1995 Dentist, early March",
    "0320 1980 Tax",
    "0315 1990 Ides",
    "0015 MONT Rent",
    "0000 WEEK Church",
    "0000 DALY Stretch",
    "1225 YEAR Xmas",
    "xx0210 1990 Set aside",
    "0110 1991 Jan tenth",
});

class PurgeEditTest : public ::testing::Test {
 protected:
  // Today is given as month-day-year; the default, 15 March, has the key 0315. A script that is
  // too short throws InputEnded out of this call and fails the test.
  void purge(std::string_view typed, const std::string& today = "03-15-1991",
             const ReminderBook& book = bookOf(kPelmarkProgram)) {
    run.keys.type(typed);
    purgeAndEdit(run.console, book, SystemDate(today).date());
    EXPECT_EQ(run.keys.keysLeft(), 0u) << "the routine asked fewer questions than the script answers";
  }

  const Screen& screen() const { return run.console.screen(); }

  testing::DialogHarness run;
};

// Two Enters answer the opening questions and two the offers. Against today's 0315 the dated keys
// 0301 and 0110 lie before and are offered, 0320 lies after, and 0315 is today itself and is not
// offered. Periodic keys such as 0015 are smaller too, but those lines were not asked for.
TEST_F(PurgeEditTest, EnterEverywhereOffersPastDatesAndKeepsEveryLine) {
  writeFile("tolva", kFixture);
  purge("\r\r\r\r");
  EXPECT_EQ(screen().text(), R"(                         Purge TOLVA file Routine

To purge Periodic reminders hit Y then ENTER otherwise just ENTER

Enter Y to delete a line S to set it aside anything else saves

To edit any line in the file hit the E now, otherwise just hit enter?
0301 1995 Dentist, early March
Delete ?
0110 1991 Jan tenth
Delete ?
)" + blankRows(14));
  // Keeping every offered line still drops the one marked zz, because the rewrite itself removes
  // it. The backup, made before, still has it.
  EXPECT_EQ(readFile("tolva"), kFixtureRewritten);
  EXPECT_EQ(readFile("tolva.bak"), kFixture);
}

TEST_F(PurgeEditTest, LegendMarksTheAnswerLettersInGreen) {
  // With no lines to walk, nothing follows the questions and the legend on row 5 stays as first
  // drawn.
  writeFile("tolva", "");
  purge("\r\r");
  const auto colourAt = [this](int column) { return screen().at(5, column).foreground; };
  for (int column = 1; column <= 62; ++column) {
    const bool letter = column == 7 || column == 26;  // "Y" and "S"
    EXPECT_EQ(colourAt(column), letter ? 2 : 7) << "column " << column;
  }
  EXPECT_EQ(screen().foreground, 7);
}

struct OfferCase {
  const char* what;
  std::string today;
  std::string typed;     // the two opening answers, then "S" for each line offered
  std::string expected;  // the rewritten file: offered lines carry the set-aside mark
};

// Today's key is compared with month and day alone, so 0301 of 1995 counts as past in March 1991.
// For 1 January the key is 0101 and no dated line is smaller; for 31 December it is 1231 and all
// four are. A periodic answer of Y adds the four periodic lines, whatever their keys. In the
// editing case ten Enters are used up for ten lines, so lines marked xx and zz are shown there
// too, although a purge never offers them.
const OfferCase kOfferCases[] = {
    {"15 March: dated lines whose month and day come before, whatever the year", "03-15-1991", "\r\rS\rS\r",
     fileOf({"xx0301 1995 Dentist, early March", "0320 1980 Tax", "0315 1990 Ides", "0015 MONT Rent",
             "0000 WEEK Church", "0000 DALY Stretch", "1225 YEAR Xmas", "xx0210 1990 Set aside",
             "xx0110 1991 Jan tenth"})},
    {"15 March with periodic lines: every periodic line in file order", "03-15-1991",
     "y\r\rS\rS\rS\rS\rS\rS\r",
     fileOf({"xx0301 1995 Dentist, early March", "0320 1980 Tax", "0315 1990 Ides", "xx0015 MONT Rent",
             "xx0000 WEEK Church", "xx0000 DALY Stretch", "xx1225 YEAR Xmas", "xx0210 1990 Set aside",
             "xx0110 1991 Jan tenth"})},
    {"1 January: no dated line lies before", "01-01-1991", "\r\r", kFixtureRewritten},
    {"1 January with periodic lines", "01-01-1991", "Yes\r\rS\rS\rS\rS\r",
     fileOf({"0301 1995 Dentist, early March", "0320 1980 Tax", "0315 1990 Ides", "xx0015 MONT Rent",
             "xx0000 WEEK Church", "xx0000 DALY Stretch", "xx1225 YEAR Xmas", "xx0210 1990 Set aside",
             "0110 1991 Jan tenth"})},
    {"31 December: every dated line", "12-31-1991", "\r\rS\rS\rS\rS\r",
     fileOf({"xx0301 1995 Dentist, early March", "xx0320 1980 Tax", "xx0315 1990 Ides", "0015 MONT Rent",
             "0000 WEEK Church", "0000 DALY Stretch", "1225 YEAR Xmas", "xx0210 1990 Set aside",
             "xx0110 1991 Jan tenth"})},
    {"E overrides the periodic answer: every line is shown for editing", "03-15-1991",
     "Y\re\r" + std::string(10, '\r'), kFixtureRewritten},
};

TEST_F(PurgeEditTest, OffersFollowTodaysKeyAndThePeriodicAnswer) {
  for (const OfferCase& c : kOfferCases) {
    SCOPED_TRACE(c.what);
    testing::DialogHarness fresh;
    writeFile("tolva", kFixture);
    fresh.keys.type(c.typed);
    purgeAndEdit(fresh.console, bookOf(kPelmarkProgram), SystemDate(c.today).date());
    // No key left and no InputEnded together mean that exactly as many lines were offered as the
    // script has answers for.
    EXPECT_EQ(fresh.keys.keysLeft(), 0u);
    EXPECT_EQ(readFile("tolva"), c.expected);
    EXPECT_EQ(readFile("tolva.bak"), kFixture);
  }
}

// A line's answer is compared whole, in either case: "yes" is not Y and keeps the line. The
// opening question is more lenient, as "Yes" there does ask for the periodic lines.
TEST_F(PurgeEditTest, OnlyYDeletesAndOnlySSetsAside) {
  const struct {
    std::string_view answer;
    std::string expected;
  } cases[] = {
      {"Y", ""},
      {"y", ""},
      {"S", fileOf({"xx0301 1990 Dentist"})},
      {"s", fileOf({"xx0301 1990 Dentist"})},
      {"yes", fileOf({"0301 1990 Dentist"})},
      {"N", fileOf({"0301 1990 Dentist"})},
      {"", fileOf({"0301 1990 Dentist"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    testing::DialogHarness fresh;
    writeFile("tolva", fileOf({"0301 1990 Dentist"}));
    // The two Enters pass the opening questions; the single line's key 0301 lies before 0315, so
    // the answer under test goes to it.
    fresh.keys.type("\r\r" + std::string(c.answer) + "\r");
    purgeAndEdit(fresh.console, bookOf(kPelmarkProgram), SystemDate("03-15-1991").date());
    EXPECT_EQ(fresh.keys.keysLeft(), 0u);
    EXPECT_EQ(readFile("tolva"), c.expected);
  }
}

// Each of the six lines gets a different treatment: two are retyped and kept, one is deleted, one
// is dropped through its new mark, and the last two stay because neither Enter nor x is E or D.
TEST_F(PurgeEditTest, EditPassRetypesDeletesRestoresAndDropsZz) {
  const std::string before = fileOf({"0301 1990 Dentist", "0015 MONT Rent", "xx0210 1990 Set aside",
                                     "1225 YEAR Xmas", "0003 WEEK Gym", "0004 WEEK Swim"});
  writeFile("tolva", before);
  purge(
      "\rE\r"
      "E\r  0302 1990 Dentist moved  \r"  // a text field: surrounding blanks go
      "D\r"
      "e\r0210 1990 Set aside\r"  // retyped without its mark: due again
      "E\rzz1225 YEAR Xmas\r"     // retyped with the deletion mark: dropped
      "\r"
      "x\r");
  EXPECT_EQ(readFile("tolva"),
            fileOf({"0302 1990 Dentist moved", "0210 1990 Set aside", "0003 WEEK Gym", "0004 WEEK Swim"}));
  EXPECT_EQ(readFile("tolva.bak"), before);
}

TEST_F(PurgeEditTest, RetypedLineWithACommaIsAskedAgain) {
  writeFile("tolva", fileOf({"0301 1990 Dentist"}));
  // The comma makes two fields of the retyped line, so it is refused. Only the retyping is
  // repeated; the routine does not go back to its question of E or D.
  purge("\rE\rE\r0301 1990 Dentist, 3pm\r0301 1990 Dentist 3pm\r");
  EXPECT_EQ(readFile("tolva"), fileOf({"0301 1990 Dentist 3pm"}));
}

// An empty file is still a valid one: it gets an empty backup and no error, unlike a missing file.
TEST_F(PurgeEditTest, EmptyFileStaysEmptyAndNothingIsShownAfterTheQuestions) {
  writeFile("tolva", "");
  purge("\r\r");
  EXPECT_EQ(readFile("tolva"), "");
  EXPECT_EQ(readFile("tolva.bak"), "");
  EXPECT_EQ(screen().rowText(7), "To edit any line in the file hit the E now, otherwise just hit enter?");
  EXPECT_EQ(rowsText(screen(), 8, 25), blankRows(18));
}

// The file is first needed after the opening questions, so both are answered before the error.
// Neither name may exist afterwards, as a file created here would look like an empty calendar.
TEST_F(PurgeEditTest, MissingFileRaises53BeforeAnyBackup) {
  run.keys.type("\r\r");
  try {
    purgeAndEdit(run.console, bookOf(kPelmarkProgram), SystemDate("03-15-1991").date());
    ADD_FAILURE() << "no error for a missing file";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), error_number::kFileNotFound);
  }
  EXPECT_EQ(rowsText(screen(), 8, 25), blankRows(18));
  EXPECT_FALSE(std::filesystem::exists("tolva"));
  EXPECT_FALSE(std::filesystem::exists("tolva.bak"));
}

TEST_F(PurgeEditTest, TavrinEditPassScreen) {
  writeFile("things", fileOf({"0305 1991 Dentist", "0015 MONT Rent"}));
  // This book has one opening question. The first E chooses editing, the second picks the first
  // line, whose new text follows, and D deletes the other line.
  purge("E\rE\r0306 1991 Dentist\rD\r", "03-15-1991", bookOf(kTavrinProgram));
  EXPECT_EQ(screen().text(), R"(                         Purge THINGS Routine
Enter Y to delete a line, anything else saves the line as it is

To edit lines enter an E at this time otherwise quit purge? E
0305 1991 Dentist
Hit an E to edit, D to delete this line? E
Retype the whole line and don't hit enter until you have it right
? 0306 1991 Dentist
0015 MONT Rent
Hit an E to edit, D to delete this line? D
)" + blankRows(15));
  for (int column = 1; column <= 63; ++column) {
    EXPECT_EQ(screen().at(2, column).foreground, column == 7 ? 2 : 7) << "column " << column;
  }
  EXPECT_EQ(readFile("things"), fileOf({"0306 1991 Dentist"}));
  EXPECT_EQ(readFile("things.bak"), fileOf({"0305 1991 Dentist", "0015 MONT Rent"}));
}

// Y is no answer to this book's opening question and ends the routine like Enter or x. The line
// marked zz would vanish in any rewrite.
TEST_F(PurgeEditTest, TavrinWithoutEReturnsWithoutBackupOrRewrite) {
  const std::string before = fileOf({"0301 1990 Dentist", "zz0101 1990 Marked"});
  for (std::string_view answer : {"\r", "Y\r", "x\r"}) {
    SCOPED_TRACE(answer);
    testing::DialogHarness fresh;
    writeFile("things", before);
    // The time of the last write is compared as well, since a rewrite with the same content would
    // leave the bytes equal.
    const auto written = std::filesystem::last_write_time("things");
    fresh.keys.type(answer);
    purgeAndEdit(fresh.console, bookOf(kTavrinProgram), SystemDate("03-15-1991").date());
    EXPECT_EQ(fresh.keys.keysLeft(), 0u);
    EXPECT_EQ(readFile("things"), before);
    EXPECT_EQ(std::filesystem::last_write_time("things"), written);
    EXPECT_FALSE(std::filesystem::exists("things.bak"));
    EXPECT_EQ(rowsText(fresh.console.screen(), 5, 25), blankRows(21));
  }
}

// The file is absent from the start. No error may come up, because the routine returns before it
// opens anything.
TEST_F(PurgeEditTest, TavrinWithoutEDoesNotNeedTheFile) {
  purge("\r", "03-15-1991", bookOf(kTavrinProgram));
  EXPECT_FALSE(std::filesystem::exists("things"));
}

TEST_F(PurgeEditTest, FailedRewriteLeavesTheFileByteForByte) {
  const std::string before = fileOf({"0301 1990 Dentist", "0110 1991 Jan tenth", "0015 MONT Rent"});
  writeFile("tolva", before);
  // Two lines are offered, 0301 and 0110, and S on both adds two marks of two characters. The
  // rewrite is thus 4 bytes longer than the limit, which is the size of the old file.
  run.keys.type("\r\rS\rS\r");
  EXPECT_TRUE(raisesError(error_number::kDiskFull, "tolva", [&] {
    // The backup still fits; the rewrite, two characters longer for each mark, does not.
    const FileSizeLimit limit(before.size());
    purgeAndEdit(run.console, bookOf(kPelmarkProgram), SystemDate("03-15-1991").date());
  }));
  // The old content must survive whole, neither cut short at the limit nor partly marked.
  EXPECT_EQ(readFile("tolva"), before);
  EXPECT_EQ(readFile("tolva.bak"), before);
}

// The backup replaces what stands at its name: a planted link's target keeps its content.
TEST_F(PurgeEditTest, ABackupLinkIsReplacedNotWrittenThrough) {
  writeFile("tolva", kFixture);
  writeFile("victim", "not the calendar's\n");
  std::filesystem::create_symlink("victim", "tolva.bak");
  purge("\r\r\r\r");
  EXPECT_EQ(readFile("victim"), "not the calendar's\n");
  // Reading tolva.bak would give the right content through the link as well, so the test also
  // checks that the name is now a file of its own.
  EXPECT_FALSE(std::filesystem::is_symlink("tolva.bak"));
  EXPECT_EQ(readFile("tolva.bak"), kFixture);
}

// A failed backup does not stop the routine: it tells the user, waits for Enter and goes on. The
// failed rewrite at the end is what raises the error.
TEST_F(PurgeEditTest, AFailedBackupIsToldBeforeTheWalkAndKeepsTheEarlierOne) {
  writeFile("tolva", kFixture);
  writeFile("tolva.bak", "the earlier backup\r\n");
  // Enter for the questions, one for the notice, then the walk's two offers.
  run.keys.type("\r\r\r\r\r");
  try {
    // Set after the files are written, since the test's own writes are longer than 8 bytes too.
    // Neither the backup nor the rewrite fits.
    const FileSizeLimit limit(8);
    purgeAndEdit(run.console, bookOf(kPelmarkProgram), SystemDate("03-15-1991").date());
    ADD_FAILURE() << "no error for a rewrite past the size limit";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), error_number::kDiskFull);
  }
  EXPECT_EQ(screen().rowText(8), "Disk full: tolva.bak (File too large)");
  EXPECT_EQ(screen().rowText(9), "No new backup was made; an earlier TOLVA.BAK is kept as it was.");
  EXPECT_EQ(screen().rowText(10), "Hit ENTER");
  // The first offer comes right below the notice, which shows that the user learns of the failed
  // backup before deciding on any line.
  EXPECT_EQ(screen().rowText(11), "0301 1995 Dentist, early March");
  EXPECT_EQ(readFile("tolva.bak"), "the earlier backup\r\n");
  EXPECT_EQ(readFile("tolva"), kFixture);
}

// A file the walk's result could not replace without losing something is refused before the
// walk, naming the reason; nothing is written to it.
TEST_F(PurgeEditTest, AHardLinkedFileIsRefusedBeforeTheWalk) {
  writeFile("tolva", kFixture);
  std::filesystem::create_hard_link("tolva", "other name");
  // The refusal comes after the opening questions and before the first offer, so two Enters are
  // enough and row 8 stays blank.
  run.keys.type("\r\r");
  EXPECT_TRUE(raisesError(
      error_number::kPermissionDenied, "cannot replace tolva: it has 2 names (hard links)",
      [&] { purgeAndEdit(run.console, bookOf(kPelmarkProgram), SystemDate("03-15-1991").date()); }));
  EXPECT_EQ(rowsText(screen(), 8, 25), blankRows(18));
  // Two names still share one file. Had tolva been replaced by a new file, its count would be 1
  // and the other name would keep the old content.
  EXPECT_EQ(std::filesystem::hard_link_count("tolva"), 2u);
  EXPECT_EQ(readFile("tolva"), kFixture);
}

}  // namespace
}  // namespace pel
