#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "tests/support/error_checks.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

// Both lines are ended, so an append has nothing to repair first. The array's size counts the
// closing NUL, hence sizeof kBook - 1 for the 46 bytes of the content.
constexpr char kBook[] = "0101 YEAR Happy New Year!!!\r\n1225 1990 Party\r\n";

// fs::status follows symbolic links, so a link would report its target's permissions.
fs::perms permissionsOf(const fs::path& path) { return fs::status(path).permissions(); }

std::vector<std::string> directoryEntries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    // The writers' lock file stays; it is no leftover.
    if (!(name.starts_with('.') && name.ends_with(".lock"))) names.push_back(name);
  }
  // A directory iterator gives names in no set order; sorting lets the tests compare with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

class FileWrites : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(FileWrites, AppendCreatesTheFileAndAddsWholeLines) {
  appendLine("tolva", "0101 YEAR Happy New Year!!!");
  EXPECT_EQ(readFile("tolva"), "0101 YEAR Happy New Year!!!\r\n");
  appendLine("tolva", "0000 DALY ");
  // An empty text is still a line: it adds a bare CR LF.
  appendLine("tolva", "");
  EXPECT_EQ(readFile("tolva"), "0101 YEAR Happy New Year!!!\r\n0000 DALY \r\n\r\n");
}

// Without the added CR LF the two texts would run together as "typed by hand0015 MONT Rent" and
// read back as a single line.
TEST_F(FileWrites, AppendEndsALastLineThatLacksItsLineEnd) {
  writeFile("tolva", "0101 YEAR typed by hand");
  appendLine("tolva", "0015 MONT Rent");
  EXPECT_EQ(readFile("tolva"), "0101 YEAR typed by hand\r\n0015 MONT Rent\r\n");
}

TEST_F(FileWrites, AppendKeepsBytesAsTheyStand) {
  // The explicit length carries the string past the NUL inside it; without one the constructor
  // would stop there and the bytes behind it would go untested.
  const std::string line("0315 YEAR \xe4\0\xff, \"q\"", 17);
  appendLine("things", line);
  EXPECT_EQ(readFile("things"), line + "\r\n");
}

TEST_F(FileWrites, AFailedAppendLeavesNoPartOfTheLine) {
  writeFile("tolva", kBook);
  {
    // The limit is 51 bytes: the 46 there plus 5 of the 21 that the new line takes with its CR LF.
    // The write can thus begin but not finish, and those five bytes have to be gone again
    // afterwards. The inner block keeps the limit off the check that follows.
    const FileSizeLimit limit(sizeof kBook - 1 + 5);  // room for five bytes of the new line
    EXPECT_EQ(errorNumberOf([] { appendLine("tolva", "0704 YEAR Fireworks"); }), error_number::kDiskFull);
  }
  EXPECT_EQ(readFile("tolva"), kBook);
}

TEST_F(FileWrites, AppendIntoAReadOnlyDirectoryIsRefused) {
  if (runningAsRoot()) GTEST_SKIP() << "directory permissions do not stop the superuser";
  fs::create_directory("locked");
  // Without the write bit, names in the directory can still be looked up but none can be added,
  // neither the file nor a lock file beside it.
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(errorNumberOf([] { appendLine("locked/tolva", "x"); }), error_number::kPermissionDenied);
  fs::permissions("locked", fs::perms::owner_all);
}

// An append that opened the file before it got the lock would write to the old file, which has no
// name left after the rename, and its line would be lost. The name has to be resolved once the
// lock is held.
TEST_F(FileWrites, AnAppendWaitingForTheLockGoesIntoTheFileThatReplacedTheOld) {
  writeFile("tolva", "old\r\n");
  // Declared outside the block so that it can be joined after the lock is gone; a join inside
  // would wait for a thread that is itself waiting for this lock.
  std::thread appender;
  {
    const FileLock lock("tolva");
    // Checked before the thread starts, since ASSERT returns from the test and destroying a thread
    // that has not been joined ends the program.
    ASSERT_TRUE(lock.held());
    appender = std::thread([] { appendLine("tolva", "added"); });
    // Wait until the appender waits for the lock, then replace the file as a rewrite would.
    const fs::path old = fs::canonical(".tolva.lock");
    // Threads share the process's descriptors, so /proc/self/fd shows the appender's opening of
    // the lock file too. Two links to its path mean the appender has got that far. Whether it is
    // already waiting makes no difference, as the lock stays held until the rename is done.
    for (bool opened = false; !opened;) {
      std::this_thread::yield();
      int holders = 0;
      for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        // A descriptor can be closed between the listing and this read. With an error code the
        // call then gives an empty path, which matches nothing, where the other overload would
        // throw.
        std::error_code ignored;
        if (fs::read_symlink(fd.path(), ignored) == old) ++holders;
      }
      opened = holders >= 2;  // the lock's descriptor and the appender's
    }
    writeFile("replacement", "new\r\n");
    // The rename swaps the file under its name in one step and leaves the separate lock file, and
    // so the lock, as it was.
    fs::rename("replacement", "tolva");
  }
  appender.join();
  EXPECT_EQ(readFile("tolva"), "new\r\nadded\r\n");
}

TEST_F(FileWrites, ALockHeldElsewhereIsNotHeldAgain) {
  writeFile("tolva", kBook);
  const FileLock first("tolva");
  EXPECT_TRUE(first.held());
  // The first lock lives until the test ends, so this attempt has to give up after its 20 ms. It
  // comes from the same process, which must be kept out like any other.
  const FileLock second("tolva", std::chrono::milliseconds(20));
  EXPECT_FALSE(second.held());
  // A file about to be created is locked too: its lock file is there before it.
  const FileLock missing("nothing-here");
  EXPECT_TRUE(missing.held());
}

// A lock file planted by someone else (in a folder others may write) is not the user's lock:
// every writer refuses at once, naming its owner, instead of waiting on it or trusting it, and
// a purge's result goes aside rather than being lost.
TEST_F(FileWrites, ALockFileOfAnotherUserIsNeitherWaitedOnNorTrusted) {
  if (!runningAsRoot()) GTEST_SKIP() << "only the superuser can give the lock file to another user";
  const uid_t other = 65534;  // nobody
  struct Case {
    const char* what;
    bool fileExists;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"an append", true, [] { appendLine("tolva", "0704 YEAR Fireworks"); }},
      {"a rewrite", true, [] { rewriteLines("tolva", {"0704 YEAR Fireworks"}); }},
      {"the creation of a missing file", false, [] { createWithLine("tolva", "0101 YEAR seed"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir fresh;
    if (c.fileExists) writeFile("tolva", kBook);
    writeFile(".tolva.lock", "");
    ASSERT_EQ(::chown(".tolva.lock", other, other), 0);
    ASSERT_EQ(::chmod(".tolva.lock", 0666), 0);
    // Held by its owner meanwhile, as the one who planted it would.
    const int planted = ::open(".tolva.lock", O_RDWR);
    ASSERT_GE(planted, 0);
    ASSERT_EQ(::flock(planted, LOCK_EX), 0);
    EXPECT_TRUE(raisesError(error_number::kPathFileAccessError,
                            "the lock file .tolva.lock belongs to user nobody, not to you", c.write));
    ::close(planted);
    if (c.fileExists) {
      EXPECT_EQ(readFile("tolva"), kBook);
    } else {
      EXPECT_FALSE(fs::exists("tolva"));
    }
  }

  // A purge's rewrite keeps its result aside.
  TempDir fresh;
  writeFile("tolva", kBook);
  const LineList lines = LineList::load("tolva");
  writeFile(".tolva.lock", "");
  ASSERT_EQ(::chown(".tolva.lock", other, other), 0);
  const MergedRewrite merged = rewriteLineListMerging("tolva", lines, "tolva.new");
  EXPECT_TRUE(merged.setAside);
  EXPECT_EQ(merged.why, MergedRewrite::Aside::failed);
  EXPECT_NE(merged.failure.find("belongs to user nobody"), std::string::npos) << merged.failure;
  EXPECT_EQ(readFile(merged.asidePath), kBook);
  EXPECT_EQ(readFile("tolva"), kBook);
}

// The lock file of someone who may write the reminder file anyway (its owner, a member of its
// group when the group may write it) is theirs to share: the others take it as it is.
TEST_F(FileWrites, TheLockFileOfAnotherWriterOfTheFileIsTaken) {
  if (!runningAsRoot()) GTEST_SKIP() << "only the superuser can give files to another user";
  const uid_t other = 65534;  // nobody, whose own group is 65534 as well
  struct Case {
    const char* what;
    uid_t fileOwner;
    gid_t fileGroup;
    mode_t fileMode;
  };
  // In the second case the file belongs to root (0), so nobody may write it just through the
  // group's write bit in 0664. In the first the owner's bit is enough, and the group may only
  // read.
  const Case cases[] = {
      {"the file's owner", other, other, 0644},
      {"a member of the file's group, which may write it", 0, other, 0664},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir fresh;
    writeFile("tolva", kBook);
    ASSERT_EQ(::chown("tolva", c.fileOwner, c.fileGroup), 0);
    ASSERT_EQ(::chmod("tolva", c.fileMode), 0);
    // Nobody holds this lock; its owner is the one thing that could make the append refuse it.
    writeFile(".tolva.lock", "");
    ASSERT_EQ(::chown(".tolva.lock", other, other), 0);
    appendLine("tolva", "0704 YEAR Fireworks");
    EXPECT_EQ(readFile("tolva"), std::string(kBook) + "0704 YEAR Fireworks\r\n");
  }
}

// The lines are chosen from the file as it is while the writers' lock is held, so that no
// other writer can add the same lines between the read and the append.
TEST_F(FileWrites, ChosenLinesAreChosenFromTheFileUnderTheWritersLock) {
  writeFile("tolva", kBook);
  const auto notThere = [](const std::vector<std::string>& existing) {
    // A wait of 0 ms returns at once; a longer one would hold up the very call that has the lock.
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda must give
    // one.
    EXPECT_TRUE(FileLock("tolva", std::chrono::milliseconds(0)).busy()) << "chosen outside the lock";
    std::vector<std::string> fresh;
    for (const std::string line : {"1225 1990 Party", "0704 YEAR Picnic"}) {
      if (std::find(existing.begin(), existing.end(), line) == existing.end()) fresh.push_back(line);
    }
    return fresh;
  };
  // The first call finds the party already there and adds the picnic. The second sees both,
  // chooses nothing and must leave the file as it is, so the order of the two calls matters.
  EXPECT_EQ(appendChosenLines("tolva", notThere), std::vector<std::string>{"0704 YEAR Picnic"});
  EXPECT_EQ(appendChosenLines("tolva", notThere), std::vector<std::string>{});
  EXPECT_EQ(readFile("tolva"), std::string(kBook) + "0704 YEAR Picnic\r\n");
  // A missing file has no lines to choose from, and is created with the chosen ones.
  EXPECT_EQ(appendChosenLines("new-file",
                              [](const std::vector<std::string>& existing) {
                                EXPECT_TRUE(existing.empty());
                                return std::vector<std::string>{"0101 YEAR First"};
                              }),
            std::vector<std::string>{"0101 YEAR First"});
  EXPECT_EQ(readFile("new-file"), "0101 YEAR First\r\n");
}

TEST_F(FileWrites, CreateWritesTheSeedOnlyIntoAMissingFile) {
  EXPECT_TRUE(createWithLine("tolva", "0101 YEAR Happy New Year!!!"));
  EXPECT_EQ(readFile("tolva"), "0101 YEAR Happy New Year!!!\r\n");

  writeFile("things", kBook);
  EXPECT_FALSE(createWithLine("things", "0101 YEAR Happy New Year!!!"));
  EXPECT_EQ(readFile("things"), kBook);

  // Being there is what counts, not having content: an empty file gets no seed either.
  writeFile("empty", "");
  EXPECT_FALSE(createWithLine("empty", "seed"));
  EXPECT_EQ(readFile("empty"), "");
}

// A link that leads nowhere is never written through: neither its target nor a lock beside
// it is made, whichever writer meets it, and the refusal says what the link is.
TEST_F(FileWrites, NoWriterCreatesAnythingThroughADanglingLink) {
  struct Case {
    const char* what;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"the creation of a missing file", [] { createWithLine("tolva", "seed"); }},
      {"an append", [] { appendLine("tolva", "0704 YEAR Fireworks"); }},
      {"a rewrite", [] { rewriteLines("tolva", {"0704 YEAR Fireworks"}); }},
      {"the lock alone", [] { const FileLock lock("tolva"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir fresh;
    fs::create_directory("store");
    fs::create_symlink("store/tolva", "tolva");
    EXPECT_TRUE(raisesError(error_number::kPathFileAccessError,
                            "tolva is a symbolic link to store/tolva, which does not exist", c.write));
    EXPECT_TRUE(fs::is_symlink("tolva"));
    EXPECT_TRUE(fs::is_empty("store"));
    EXPECT_EQ(directoryEntries(), std::vector<std::string>({"store", "tolva"}));
    EXPECT_FALSE(fs::exists(".tolva.lock"));
  }
}

TEST_F(FileWrites, ACreateThatCannotWriteLeavesNoFile) {
  {
    // An empty file fits within three bytes, but the line needs 29. A stub left behind would count
    // as an existing file, and a later createWithLine would not seed it.
    const FileSizeLimit limit(3);
    EXPECT_EQ(errorNumberOf([] { createWithLine("tolva", "0101 YEAR Happy New Year!!!"); }),
              error_number::kDiskFull);
  }
  EXPECT_FALSE(fs::exists("tolva"));
}

TEST_F(FileWrites, RewriteReplacesTheLinesInOrderAndKeepsPermissions) {
  writeFile("tolva", kBook);
  // 0640 differs from the 0644 that a new file gets under the common umask of 022, so a
  // replacement that did not take over the old permissions would show.
  fs::permissions("tolva", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  rewriteLines("tolva", {"zz is dropped by the caller, not here", "0015 MONT Rent", "", "a, b"});
  EXPECT_EQ(readFile("tolva"), "zz is dropped by the caller, not here\r\n0015 MONT Rent\r\n\r\na, b\r\n");
  EXPECT_EQ(permissionsOf("tolva"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The rewrite leaves no temporary file; directoryEntries already leaves out the lock file.
  EXPECT_EQ(directoryEntries(), std::vector<std::string>{"tolva"});

  // No lines make an empty file; the file is not removed.
  rewriteLines("tolva", {});
  EXPECT_EQ(readFile("tolva"), "");
}

TEST_F(FileWrites, RewriteThroughALinkReplacesTheTargetAndKeepsTheLink) {
  fs::create_directory("store");
  writeFile("store/things", kBook);
  fs::permissions("store/things", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("store/things", "things");
  rewriteLines("things", {"0015 MONT Rent"});
  EXPECT_TRUE(fs::is_symlink("things"));
  EXPECT_EQ(readFile("store/things"), "0015 MONT Rent\r\n");
  EXPECT_EQ(permissionsOf("store/things"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"store", "things"}));
}

// A file without write permission is one the user made read-only: the append and the rewrite
// both refuse it, the superuser included.
TEST_F(FileWrites, AppendAndRewriteOfAReadOnlyFileAreRefusedAlike) {
  const std::vector<std::pair<std::string, std::function<void()>>> writes = {
      {"append", [] { appendLine("tolva", "0704 YEAR Fireworks"); }},
      {"rewrite", [] { rewriteLines("tolva", {"nothing"}); }},
  };
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    writeFile("tolva", kBook);
    fs::permissions("tolva", fs::perms::owner_read | fs::perms::group_read);
    EXPECT_TRUE(raisesError(error_number::kPermissionDenied, "tolva", write));
    EXPECT_EQ(readFile("tolva"), kBook);
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"tolva"});
    fs::remove("tolva");
  }
}

// Anything but a regular file is refused without blocking and without a byte written to it.
TEST_F(FileWrites, AnAppendRefusesWhatIsNoRegularFile) {
  struct PlantCase {
    std::string name;
    std::function<void()> plant;
    std::string told;
  };
  const std::vector<PlantCase> plants = {
      {"a named pipe", [] { ASSERT_EQ(::mkfifo("tolva", 0644), 0); }, "tolva is a named pipe, not a regular file"},
      {"a link to a device", [] { fs::create_symlink("/dev/null", "tolva"); },
       "tolva is a character device, not a regular file"},
  };
  for (const PlantCase& planted : plants) {
    SCOPED_TRACE(planted.name);
    planted.plant();
    EXPECT_TRUE(raisesError(error_number::kPathFileAccessError, planted.told,
                            [] { appendLine("tolva", "0704 YEAR Fireworks"); }));
    fs::remove("tolva");
  }
}

TEST_F(FileWrites, RewriteInAReadOnlyDirectoryIsRefusedAndLeavesTheFileAlone) {
  if (runningAsRoot()) GTEST_SKIP() << "directory permissions do not stop the superuser";
  fs::create_directory("locked");
  writeFile("locked/tolva", kBook);
  // The file keeps its own write permission, so the refusal comes from the directory alone.
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(errorNumberOf([] { rewriteLines("locked/tolva", {"nothing"}); }),
            error_number::kPermissionDenied);
  // Given back before the test ends, since the file could not be deleted from a directory without
  // write permission.
  fs::permissions("locked", fs::perms::owner_all);
  EXPECT_EQ(readFile("locked/tolva"), kBook);
}

TEST_F(FileWrites, ARewriteThatFailsPartWayLeavesTheFileWholeAndNoTemporaryFile) {
  writeFile("tolva", kBook);
  // At 57 bytes a line with its CR LF this makes 1,140,000 bytes against a limit of 102,400. The
  // write breaks off after about 1,800 lines, well after it has begun, while the old content must
  // still be whole.
  std::vector<std::string> many(20000, "0101 YEAR a reminder long enough to fill several blocks");
  {
    const FileSizeLimit limit(rlim_t{100} * 1024);
    EXPECT_EQ(errorNumberOf([&] { rewriteLines("tolva", many); }), error_number::kDiskFull);
  }
  EXPECT_EQ(readFile("tolva"), kBook);
  EXPECT_EQ(directoryEntries(), std::vector<std::string>{"tolva"});
}

TEST_F(FileWrites, RewriteOfAMissingFileCreatesIt) {
  rewriteLines("things", {"0015 MONT Rent"});
  EXPECT_EQ(readFile("things"), "0015 MONT Rent\r\n");
}

TEST_F(FileWrites, RewriteRefusesADirectory) {
  fs::create_directory("tolva");
  EXPECT_THROW(rewriteLines("tolva", {"x"}), RuntimeError);
  EXPECT_TRUE(fs::is_directory("tolva"));
}

TEST_F(FileWrites, WhatIsRewrittenReadsBackLineForLine) {
  // The lines hold what a field read would cut or drop: a NUL, a lone CR, leading blanks and a
  // comma. Only whole lines written and read back unchanged give the same list. The explicit
  // length 3 keeps the bytes after the NUL.
  const std::vector<std::string> lines = {"0101 YEAR a", std::string("x\0\xff", 3), "lone\rcr", "",
                                          "  b, c  "};
  rewriteLines("tolva", lines);
  EXPECT_EQ(readAllLines("tolva"), lines);
}

}  // namespace
}  // namespace pel::testing
