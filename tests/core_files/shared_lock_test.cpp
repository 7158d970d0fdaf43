// The writers' lock is one for everyone who may write the reminder file, whoever made it: a
// second user who writes the file through its group waits for the first, and a writer that
// cannot take the lock refuses instead of writing alone.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "core/errors/exit_status.h"
#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "tests/support/file_faults.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kBook[] = "0101 YEAR Happy New Year!!!\r\n";
// A group of the file's writers that the second user belongs to and the superuser does not.
constexpr gid_t kWriters = 4711;

// How a writer in another process ended.
enum Outcome { kWrote = 0, kRefusedBusy = 1, kRefusedLock = 2, kOther = 3 };

// Runs `write` in a child process as the ordinary user, a member of `groups` beside its own
// group, and gives how it ended.
int asOtherUser(const std::function<void()>& write) {
  const pid_t child = ::fork();
  if (child == 0) {
    const gid_t groups[] = {kWriters};
    if (::setgroups(1, groups) != 0 || ::setgid(unprivilegedGid()) != 0 || ::setuid(unprivilegedUid()) != 0)
      ::_exit(kOther);
    try {
      write();
    } catch (const RuntimeError& error) {
      const std::string what = error.what();
      if (what.find("being rewritten by another program") != std::string::npos) ::_exit(kRefusedBusy);
      if (what.find("cannot take the lock file") != std::string::npos && error.systemError() != 0)
        ::_exit(kRefusedLock);
      ::_exit(kOther);
    } catch (...) {
      ::_exit(kOther);
    }
    ::_exit(kWrote);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : kOther;
}

void appendBriefly() { appendLine("tolva", "0704 YEAR Fireworks"); }

class SharedLock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!runningAsRoot()) GTEST_SKIP() << "a second user needs the superuser to start it";
    // The folder is shared by the file's writers.
    ASSERT_EQ(::chmod(".", 0777), 0);
    writeFile("tolva", kBook);
    ASSERT_EQ(::chown("tolva", 0, kWriters), 0);
    ASSERT_EQ(::chmod("tolva", 0660), 0);
  }
  TempDir dir;
};

TEST_F(SharedLock, ASecondWriterOfTheFilesGroupWaitsForTheFirst) {
  {
    const FileLock first("tolva");
    ASSERT_TRUE(first.held());
    // The second user's append waits for the lock and gives up, rather than going ahead.
    EXPECT_EQ(asOtherUser(appendBriefly), kRefusedBusy);
    EXPECT_EQ(readFile("tolva"), kBook);
  }
  EXPECT_EQ(asOtherUser(appendBriefly), kWrote);
  EXPECT_EQ(readFile("tolva"), std::string(kBook) + "0704 YEAR Fireworks\r\n");
}

// Whoever makes the lock file gives it the reminder file's group (and, the superuser, its
// owner) and opens it to exactly those who may write the file.
TEST_F(SharedLock, TheLockFileTakesTheReminderFilesGroupAndWriters) {
  struct Case {
    const char* what;
    bool madeByTheOtherUser;
    uid_t fileOwner;
    mode_t fileMode;
    uid_t lockOwner;
    mode_t lockMode;
  };
  const Case cases[] = {
      {"made by the superuser", false, 0, 0660, 0, 0660},
      {"made by the superuser for another user's file", false, unprivilegedUid(), 0660, unprivilegedUid(),
       0660},
      {"made by a member of the group", true, 0, 0660, unprivilegedUid(), 0660},
      {"for a file the group may only read", false, 0, 0640, 0, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(".tolva.lock");
    ASSERT_EQ(::chown("tolva", c.fileOwner, kWriters), 0);
    ASSERT_EQ(::chmod("tolva", c.fileMode), 0);
    if (c.madeByTheOtherUser) {
      ASSERT_EQ(asOtherUser(appendBriefly), kWrote);
    } else {
      appendBriefly();
    }
    struct stat lock {};
    ASSERT_EQ(::stat(".tolva.lock", &lock), 0);
    EXPECT_EQ(lock.st_uid, c.lockOwner);
    EXPECT_EQ(lock.st_gid, kWriters);
    EXPECT_EQ(lock.st_mode & 07777, c.lockMode);
  }
}

// A lock file made before (by the superuser, for itself alone) is put right by the next writer
// who may, and until then the one who cannot open it refuses, naming the reason.
TEST_F(SharedLock, AWriterThatCannotOpenTheLockRefusesAndTheNextSuperuserWriteMendsIt) {
  writeFile(".tolva.lock", "");
  ASSERT_EQ(::chmod(".tolva.lock", 0600), 0);
  EXPECT_EQ(asOtherUser(appendBriefly), kRefusedLock);
  EXPECT_EQ(readFile("tolva"), kBook);
  try {
    appendBriefly();
  } catch (const RuntimeError& error) {
    FAIL() << error.what();
  }
  struct stat lock {};
  ASSERT_EQ(::stat(".tolva.lock", &lock), 0);
  EXPECT_EQ(lock.st_gid, kWriters);
  EXPECT_EQ(lock.st_mode & 07777, 0660u);
  EXPECT_EQ(asOtherUser(appendBriefly), kWrote);
  EXPECT_EQ(readFile("tolva"), std::string(kBook) + "0704 YEAR Fireworks\r\n0704 YEAR Fireworks\r\n");
}

// A user the file's ACL lets write it may open the lock as well; the group, which the ACL lets
// only read, may not.
TEST_F(SharedLock, TheLockFileTakesTheWritersOfTheFilesAcl) {
  if (!toolAvailable("setfacl"))
    GTEST_SKIP() << "setfacl is missing: tools/install-test-deps installs the acl package";
  ASSERT_EQ(::chown("tolva", 0, 0), 0);
  if (runTool({"setfacl", "-m", "u:nobody:rw-,g::r--", "tolva"}).status != exit_status::kSucceeded)
    GTEST_SKIP() << "the file system of " << dir.path() << " refuses POSIX ACLs";
  EXPECT_EQ(asOtherUser(appendBriefly), kWrote);
  EXPECT_EQ(readFile("tolva"), std::string(kBook) + "0704 YEAR Fireworks\r\n");
  const std::string acl = runTool({"getfacl", "--omit-header", ".tolva.lock"}).output;
  EXPECT_NE(acl.find("user:nobody:rw-"), std::string::npos) << acl;
  EXPECT_NE(acl.find("group::---"), std::string::npos) << acl;
  EXPECT_NE(acl.find("other::---"), std::string::npos) << acl;
  // The superuser's next write takes the lock the user made.
  appendBriefly();
}

}  // namespace
}  // namespace pel::testing
