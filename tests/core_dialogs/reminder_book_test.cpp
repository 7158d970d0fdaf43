#include "core/dialogs/reminder_book.h"

#include <gtest/gtest.h>

#include <string>

#include "programs/program_descriptions.h"

// The books on the program's own file or on one the user chose: the file and its backup are
// the chosen ones, while the screens' texts name the file as they always have.
namespace pel {
namespace {

TEST(ReminderBook, FollowsTheChosenFileAndKeepsTheScreensTexts) {
  struct Case {
    ReminderBook book;
    std::string fileName;
    std::string backupFileName;
    std::string shownBackupName;
    std::string heading;
  };
  const Case cases[] = {
      {bookOf(kPelmarkProgram), "tolva", "tolva.bak", "TOLVA.BAK",
       " I will add the following to the TOLVA file"},
      {bookOf(onFile(kPelmarkProgram, "tolva")), "tolva", "tolva.bak", "TOLVA.BAK",
       " I will add the following to the TOLVA file"},
      {bookOf(onFile(kPelmarkProgram, "notes/Mine")), "notes/Mine", "notes/Mine.bak", "notes/Mine.bak",
       " I will add the following to the TOLVA file"},
      {bookOf(onFile(kTavrinProgram, "/x/things")), "/x/things", "/x/things.bak", "/x/things.bak",
       " I will add the following to the THINGS file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    EXPECT_EQ(c.book.program.fileName, c.fileName);
    EXPECT_EQ(c.book.program.backupFileName, c.backupFileName);
    EXPECT_EQ(c.book.shownBackupName, c.shownBackupName);
    EXPECT_EQ(c.book.oneTimeHeading, c.heading);
  }
}

}  // namespace
}  // namespace pel
