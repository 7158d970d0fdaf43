#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace pel {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

using testing::holds;

constexpr const char* kContent = "0315 2026 Dentist\r\n0010 MONT Rent\r\nzzmarked for deletion\r\n";

struct PermissionCase {
  std::string name;
  std::string program;
  std::string file;  // the reminder file, or "" when there is none
  mode_t fileMode;
  mode_t directoryMode;
  std::string keys;
  int status;
  std::string expected;  // the file afterwards
  std::string told;      // in the last screen (pelmark) or the error (tavrin); "" when no failure
};

// The programs run as an ordinary user (the superuser is not stopped by permissions), each
// in a fresh directory.
TEST(Permissions, ReadOnlyFilesAndDirectoriesRefuseChangesAndSayWhy) {
  const std::vector<PermissionCase> cases = {
      {"calendar adds to a read-only file", "pelmark", "tolva", 0444, 0755, "AHello\r\r",
       exit_status::kSucceeded, kContent, "Permission denied"},
      {"calendar purges a read-only file", "pelmark", "tolva", 0444, 0755, "P\r\r", exit_status::kSucceeded,
       kContent, "Permission denied"},
      // A writer that cannot make the lock file does not write alone; one made for the
      // file's writers beforehand lets them add (ALockFileMadeForTheWritersOfAReadOnlyFolder).
      {"calendar adds in a read-only directory", "pelmark", "tolva", 0644, 0555, "AHello\r\r",
       exit_status::kSucceeded, kContent, "cannot take the lock file .tolva.lock for tolva"},
      {"calendar purges in a read-only directory", "pelmark", "tolva", 0644, 0555, "P\r\r",
       exit_status::kSucceeded, kContent, "Permission denied"},
      {"calendar cannot create its file", "pelmark", "", 0, 0555, "", exit_status::kFailed, "",
       "pelmark: tolva: cannot create the reminder file: Permission denied\n"},
      {"agenda adds to a read-only file", "tavrin", "things", 0444, 0755, "AHello\r\r", exit_status::kFailed,
       kContent, "Permission denied"},
      {"agenda edits a read-only file", "tavrin", "things", 0444, 0755, "PE\r\r\r\r", exit_status::kFailed,
       kContent, "Permission denied"},
      {"agenda edits in a read-only directory", "tavrin", "things", 0644, 0555, "PE\r\r\r\r",
       exit_status::kFailed, kContent, "Permission denied"},
      // A file anyone may write, in a folder the user may not: the folder is the reason, and
      // it is told before the walk.
      {"calendar purges a writable file in a read-only directory", "pelmark", "tolva", 0666, 0555, "P\r\r",
       exit_status::kSucceeded, kContent, "cannot replace tolva: the folder . is not writable"},
      {"agenda edits a writable file in a read-only directory", "tavrin", "things", 0666, 0555, "PE\r",
       exit_status::kFailed, kContent, "cannot replace things: the folder . is not writable"},
  };
  for (const PermissionCase& check : cases) {
    SCOPED_TRACE(check.name);
    TempDir dir;
    if (!check.file.empty()) {
      writeFile(check.file, kContent);
      ::chmod(check.file.c_str(), check.fileMode);
    }
    testing::PipedProgram run;
    run.program = testing::programPath(check.program);
    run.keys = check.keys;
    run.unprivileged = true;
    ::chmod(".", check.directoryMode);
    const testing::PipedRun result = testing::runPipedProgram(run);
    ::chmod(".", 0755);
    EXPECT_FALSE(result.hung);
    EXPECT_EQ(result.status, check.status) << result.errors;
    if (check.file.empty()) {
      EXPECT_FALSE(std::filesystem::exists("tolva"));
    } else {
      EXPECT_EQ(readFile(check.file), check.expected);
    }
    const std::string told = check.status == exit_status::kSucceeded ? result.output : result.errors;
    if (!check.told.empty()) {
      EXPECT_TRUE(holds(told, check.told)) << told;
    }
  }
}

// A new file in its place would belong to the user and no longer to its owner: refused before
// the walk, naming the reason. The file lies in a folder anyone may write, reached by a link.
TEST(Permissions, AnotherUsersWritableFileIsNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
  TempDir store;
  ::chmod(".", 0777);
  writeFile("tolva", kContent);
  ::chmod("tolva", 0666);
  const std::filesystem::path owned = store.path() / "tolva";
  TempDir dir;
  std::filesystem::create_symlink(owned, "tolva");
  testing::PipedProgram run;
  run.program = testing::programPath("pelmark");
  run.keys = "P\r\r";
  run.unprivileged = true;
  const testing::PipedRun result = testing::runPipedProgram(run);
  EXPECT_EQ(result.status, exit_status::kSucceeded) << result.errors;
  // Named as the real file the link leads to, beside which a new file would be made.
  std::string joined = result.output;  // the screen's rows, without the breaks at 80 columns
  std::erase(joined, '\n');
  EXPECT_TRUE(holds(joined, "cannot replace " + owned.string() + ": it belongs to another user"))
      << result.output;
  EXPECT_EQ(readFile(owned), kContent);
  struct stat status {};
  ASSERT_EQ(::stat(owned.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
}

// The folder's owner may make the lock file once, for the file's writers: those who may write
// the file then add to it, though they may not write its folder.
TEST(Permissions, ALockFileMadeForTheWritersOfAReadOnlyFolderLetsThemAdd) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a folder the user may not write";
  TempDir dir;
  writeFile("tolva", kContent);
  ASSERT_EQ(::chown("tolva", testing::unprivilegedUid(), testing::unprivilegedGid()), 0);
  writeFile(".tolva.lock", "");
  ASSERT_EQ(::chown(".tolva.lock", testing::unprivilegedUid(), testing::unprivilegedGid()), 0);
  ::chmod(".tolva.lock", 0600);
  testing::PipedProgram run;
  run.program = testing::programPath("pelmark");
  run.keys = "AHello\r\r";
  ::chmod(".", 0555);
  run.unprivileged = true;
  const testing::PipedRun result = testing::runPipedProgram(run);
  ::chmod(".", 0755);
  EXPECT_EQ(result.status, exit_status::kSucceeded) << result.errors;
  EXPECT_EQ(readFile("tolva"), std::string(kContent) + "0315 2026 Hello\r\n");
}

}  // namespace
}  // namespace pel
