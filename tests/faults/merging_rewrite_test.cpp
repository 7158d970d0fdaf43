#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "tests/support/error_checks.h"
#include "tests/support/temp_dir.h"

namespace pel {
namespace {

using testing::raisesError;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

struct MergeCase {
  std::string name;
  std::string loaded;  // the file when the walk loaded it; its first line is then dropped
  std::string now;     // the file when the walk ends
  std::string file;    // afterwards
  std::string aside;   // tolva.new afterwards, "" when none is written
  std::size_t appended;
};

TEST(MergingRewrite, KeepsAppendsAndSetsTheResultAsideOnAnyOtherChange) {
  const std::vector<MergeCase> cases = {
      {"unchanged", "a\r\nb\r\n", "a\r\nb\r\n", "b\r\n", "", 0},
      {"two lines appended", "a\r\nb\r\n", "a\r\nb\r\nc\r\nd\r\n", "b\r\nc\r\nd\r\n", "", 2},
      {"appended after a last line without its end", "a\r\nb", "a\r\nb\r\nc\r\n", "b\r\nc\r\n", "", 1},
      {"appended with bare line feeds", "a\r\nb\r\n", "a\r\nb\r\nc\nd", "b\r\nc\r\nd\r\n", "", 2},
      {"appended to an empty file", "", "c\r\n", "c\r\n", "", 1},
      {"the last line grew", "a\r\nb", "a\r\nbc\r\n", "a\r\nbc\r\n", "b\r\n", 0},
      {"a line changed", "a\r\nb\r\n", "a\r\nB\r\n", "a\r\nB\r\n", "b\r\n", 0},
      {"a line removed", "a\r\nb\r\n", "a\r\n", "a\r\n", "b\r\n", 0},
      {"changed and appended", "a\r\nb\r\n", "x\r\nb\r\nc\r\n", "x\r\nb\r\nc\r\n", "b\r\n", 0},
      {"emptied", "a\r\nb\r\n", "", "", "b\r\n", 0},
  };
  for (const MergeCase& merge : cases) {
    SCOPED_TRACE(merge.name);
    TempDir dir;
    writeFile("tolva", merge.loaded);
    LineList lines = LineList::load("tolva");
    if (lines.size() > 0) lines.drop(0);
    writeFile("tolva", merge.now);
    const MergedRewrite result = rewriteLineListMerging("tolva", lines, "tolva.new");
    EXPECT_EQ(readFile("tolva"), merge.file);
    EXPECT_EQ(result.setAside, !merge.aside.empty());
    EXPECT_EQ(result.appendedLines, merge.appended);
    if (merge.aside.empty()) {
      EXPECT_FALSE(std::filesystem::exists("tolva.new"));
    } else {
      EXPECT_EQ(readFile("tolva.new"), merge.aside);
    }
  }
}

// The file is compared with what was loaded a piece at a time; a change far into a large
// file, past the first pieces, must still be noticed, and appends to it still kept.
TEST(MergingRewrite, ALargeFileIsComparedToItsLastByte) {
  const std::string line = "0101 YEAR " + std::string(90, 'x') + "\r\n";
  std::string loaded;
  for (int i = 0; i < 5000; ++i) loaded += line;  // half a megabyte
  std::string changedLate = loaded;
  changedLate[changedLate.size() - 3] = 'y';
  struct LargeCase {
    const char* name;
    std::string now;
    bool setAside;
  };
  for (const LargeCase& c :
       std::vector<LargeCase>{{"unchanged", loaded, false},
                              {"appended", loaded + "0202 YEAR added\r\n", false},
                              {"changed in its last line", changedLate, true},
                              {"cut short by one byte", loaded.substr(0, loaded.size() - 1), true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile("tolva", loaded);
    LineList lines = LineList::load("tolva");
    lines.drop(0);
    writeFile("tolva", c.now);
    EXPECT_EQ(rewriteLineListMerging("tolva", lines, "tolva.new").setAside, c.setAside);
    const std::string kept = loaded.substr(line.size());
    if (c.setAside) {
      EXPECT_EQ(readFile("tolva"), c.now);
      EXPECT_EQ(readFile("tolva.new"), kept);
    } else {
      EXPECT_EQ(readFile("tolva"), kept + c.now.substr(loaded.size()));
    }
  }
}

TEST(MergingRewrite, AFileRemovedMeanwhileIsNotCreatedAgain) {
  TempDir dir;
  writeFile("tolva", "a\r\nb\r\n");
  const LineList lines = LineList::load("tolva");
  std::filesystem::remove("tolva");
  EXPECT_TRUE(rewriteLineListMerging("tolva", lines, "tolva.new").setAside);
  EXPECT_FALSE(std::filesystem::exists("tolva"));
  EXPECT_EQ(readFile("tolva.new"), "a\r\nb\r\n");
}

// A lock another program keeps past the wait stops the append, with the file untouched,
// instead of writing into a file that is about to be replaced; the rewrite's result is set
// aside instead, for a walk is never thrown away.
TEST(MergingRewrite, ALockHeldTooLongRefusesTheAppendAndSetsTheRewriteAside) {
  TempDir dir;
  writeFile("tolva", "a\r\n");
  const LineList lines = LineList::load("tolva");
  {
    const FileLock held("tolva");
    ASSERT_TRUE(held.held());
    EXPECT_TRUE(
        raisesError(error_number::kPathFileAccessError, "another program", [] { appendLine("tolva", "b"); }));
    const MergedRewrite result = rewriteLineListMerging("tolva", lines, "tolva.new");
    EXPECT_TRUE(result.setAside);
    EXPECT_EQ(result.why, MergedRewrite::Aside::busy);
    EXPECT_EQ(result.asidePath, "tolva.new");
  }
  EXPECT_EQ(readFile("tolva"), "a\r\n");
  EXPECT_EQ(readFile("tolva.new"), "a\r\n");
}

// An earlier set-aside is never replaced, and a new one is as private as the reminder file.
TEST(MergingRewrite, ASetAsideTakesAFreshNameAndTheFilesMode) {
  TempDir dir;
  writeFile("tolva", "a\r\nb\r\n");
  ::chmod("tolva", 0600);
  writeFile("tolva.new", "an earlier purge's result\r\n");
  LineList lines = LineList::load("tolva");
  lines.drop(0);
  writeFile("tolva", "changed meanwhile\r\n");
  const MergedRewrite result = rewriteLineListMerging("tolva", lines, "tolva.new");
  EXPECT_TRUE(result.setAside);
  EXPECT_EQ(result.why, MergedRewrite::Aside::changed);
  EXPECT_EQ(result.asidePath, "tolva.new.1");
  EXPECT_EQ(readFile("tolva.new"), "an earlier purge's result\r\n");
  EXPECT_EQ(readFile("tolva.new.1"), "b\r\n");
  struct stat status {};
  ASSERT_EQ(::stat("tolva.new.1", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(readFile("tolva"), "changed meanwhile\r\n");
}

// A reader's shared lock on the reminder file (flock -s tolva ...) holds no writer up: the
// writers' lock lies elsewhere, and the reader cannot open that.
TEST(MergingRewrite, AReadersSharedLockDelaysNoWriter) {
  TempDir dir;
  writeFile("tolva", "a\r\nb\r\n");
  LineList lines = LineList::load("tolva");
  lines.drop(0);
  const int reader = ::open("tolva", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_SH), 0);
  {
    const FileLock lock("tolva", std::chrono::milliseconds(0));
    EXPECT_TRUE(lock.held());
  }
  appendLine("tolva", "c");
  const MergedRewrite result = rewriteLineListMerging("tolva", lines, "tolva.new");
  ::close(reader);
  EXPECT_FALSE(result.setAside);
  EXPECT_EQ(readFile("tolva"), "b\r\nc\r\n");
}

// Only those who may write the reminder file may open its lock.
TEST(MergingRewrite, TheLockFileIsOpenOnlyToThoseWhoMayWriteTheFile) {
  struct ModeCase {
    mode_t file;
    mode_t lock;
  };
  for (const ModeCase& modes : {ModeCase{0644, 0600}, ModeCase{0604, 0600}, ModeCase{0664, 0660},
                                ModeCase{0666, 0666}, ModeCase{0600, 0600}}) {
    SCOPED_TRACE(modes.file);
    TempDir dir;
    writeFile("tolva", "a\r\n");
    ::chmod("tolva", modes.file);
    const mode_t mask = ::umask(0);
    appendLine("tolva", "b");
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::lstat(lockFileFor("tolva").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, modes.lock);
  }
}

}  // namespace
}  // namespace pel
