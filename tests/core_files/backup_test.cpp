#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/concurrency/testing_seam.h"
#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "tests/support/error_checks.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

// Bytes as they stand, a bare LF, a missing last line end and a NUL included.
const std::string kBook = std::string("0101 YEAR Happy\r\n1225 1990 Party\nlast\0", 38) + '\0';
constexpr char kVictim[] = "someone else's data\n";

mode_t modeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode;
}

std::vector<std::string> temporaries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".tolva.bak.")) names.push_back(name);
  }
  return names;
}

struct PlantedCase {
  std::string name;
  std::function<void()> plant;  // what stands at tolva.bak before the backup
};

// Whatever stands at the backup's name is replaced by a regular file with the exact bytes and
// mode; nothing it points to is written, and nothing blocks.
TEST(Backup, ReplacesWhateverStandsAtItsNameWithoutFollowingIt) {
  const std::vector<PlantedCase> cases = {
      {"nothing", [] {}},
      {"an older backup", [] { writeFile("tolva.bak", "older\r\n"); }},
      {"a link to another file", [] { fs::create_symlink("victim", "tolva.bak"); }},
      {"a dangling link", [] { fs::create_symlink("created-through-the-link", "tolva.bak"); }},
      {"a named pipe", [] { ASSERT_EQ(::mkfifo("tolva.bak", 0644), 0); }},
      {"a link to a device", [] { fs::create_symlink("/dev/null", "tolva.bak"); }},
  };
  for (const PlantedCase& planted : cases) {
    SCOPED_TRACE(planted.name);
    TempDir dir;
    writeFile("tolva", kBook);
    ::chmod("tolva", 0600);
    writeFile("victim", kVictim);
    planted.plant();
    backUpFile("tolva", "tolva.bak");
    EXPECT_TRUE(S_ISREG(modeOf("tolva.bak")));
    EXPECT_EQ(modeOf("tolva.bak") & 07777, 0600u);
    EXPECT_EQ(readFile("tolva.bak"), kBook);
    EXPECT_EQ(readFile("victim"), kVictim);
    EXPECT_FALSE(fs::exists("created-through-the-link"));
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
  }
}

TEST(Backup, AFailedBackupKeepsTheEarlierOneWholeAndSaysWhy) {
  TempDir dir;
  writeFile("tolva", kBook + kBook);
  writeFile("tolva.bak", "the earlier backup\r\n");
  {
    const FileSizeLimit limit(kBook.size());
    EXPECT_EQ(errorNumberOf([] { backUpFile("tolva", "tolva.bak"); }), error_number::kDiskFull);
  }
  EXPECT_EQ(readFile("tolva.bak"), "the earlier backup\r\n");
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

TEST(Backup, OnlyARegularFileIsBackedUp) {
  TempDir dir;
  EXPECT_EQ(errorNumberOf([] { backUpFile("tolva", "tolva.bak"); }), error_number::kFileNotFound);
  ASSERT_EQ(::mkfifo("tolva", 0644), 0);
  EXPECT_EQ(errorNumberOf([] { backUpFile("tolva", "tolva.bak"); }), error_number::kPathFileAccessError);
  EXPECT_FALSE(fs::exists("tolva.bak"));
}

// The generations as they stand: tolva.bak, tolva.bak.1, ... up to the first free number.
std::vector<std::string> generations() {
  std::vector<std::string> contents;
  for (int number = 0; fs::exists(fs::symlink_status(backupGenerationName("tolva.bak", number))); ++number) {
    contents.push_back(readFile(backupGenerationName("tolva.bak", number)));
  }
  return contents;
}

void makeOlder(const std::string& name, int days) {
  struct stat status {};
  ASSERT_EQ(::lstat(name.c_str(), &status), 0) << name;
  const struct timespec times[2] = {status.st_atim,
                                    {status.st_mtim.tv_sec - std::int64_t{days} * 24 * 60 * 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
}

// Each backup moves the earlier ones one number up, each with the mode the file had when it
// was made: the only copy of a line one rewrite removed survives the next rewrites.
TEST(Backup, EachBackupKeepsTheEarlierOnesAsNumberedGenerations) {
  TempDir dir;
  for (const auto& [content, mode] : std::vector<std::pair<std::string, mode_t>>{
           {"first\r\n", 0600}, {"second\r\n", 0640}, {"third\r\n", 0644}}) {
    writeFile("tolva", content);
    ::chmod("tolva", mode);
    backUpFile("tolva", "tolva.bak");
  }
  EXPECT_EQ(generations(), (std::vector<std::string>{"third\r\n", "second\r\n", "first\r\n"}));
  EXPECT_EQ(modeOf("tolva.bak") & 07777, 0644u);
  EXPECT_EQ(modeOf("tolva.bak.1") & 07777, 0640u);
  EXPECT_EQ(modeOf("tolva.bak.2") & 07777, 0600u);
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

// The two-step backup of the purge moves the generations as the one-step one does.
TEST(Backup, ABackupInProgressMovesTheGenerationsWhenFinished) {
  TempDir dir;
  writeFile("tolva", "older\r\n");
  backUpFile("tolva", "tolva.bak");
  writeFile("tolva", "newer\r\n");
  BackupInProgress backup("tolva", "tolva.bak");
  backup.finish();
  EXPECT_EQ(generations(), (std::vector<std::string>{"newer\r\n", "older\r\n"}));
}

// The backup made in the background holds the bytes the file had when copied() returned, and
// a copy that failed is raised there, with the earlier backup whole and nothing left behind;
// the same where no thread can be had and the work is done at once.
TEST(Backup, ABackupInProgressIsCopiedWhenCopiedReturns) {
  for (const bool threads : {true, false}) {
    SCOPED_TRACE(threads ? "on a thread of its own" : "no thread to be had");
    TempDir dir;
    if (!threads) concurrency::failThreadStartsAfter(0);
    writeFile("tolva", "older\r\n");
    backUpFile("tolva", "tolva.bak");
    writeFile("tolva", "newer\r\n");
    {
      BackupInProgress backup("tolva", "tolva.bak");
      backup.copied();
      writeFile("tolva", "changed after the copy\r\n");
      backup.finish();
    }
    EXPECT_EQ(generations(), (std::vector<std::string>{"newer\r\n", "older\r\n"}));

    writeFile("tolva", kBook + kBook);
    {
      const FileSizeLimit limit(kBook.size());
      BackupInProgress backup("tolva", "tolva.bak");
      EXPECT_TRUE(raisesError(error_number::kDiskFull, "tolva.bak", [&] { backup.copied(); }));
      backup.finish();
    }
    EXPECT_EQ(generations(), (std::vector<std::string>{"newer\r\n", "older\r\n"}));
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    concurrency::failThreadStartsAfter(-1);
  }
}

struct KeptCase {
  std::string name;
  int backups;    // made one after another
  int daysApart;  // each generation made this many days before the next
  std::size_t kept;
};

// The newest are kept whatever their age, older ones while they are young enough, and never
// more than the hard limit.
TEST(Backup, GenerationsAreKeptByCountAndAgeUpToALimit) {
  const std::vector<KeptCase> cases = {
      {"old ones beyond the newest go", kBackupsAlwaysKept + 5, kBackupDaysKept, kBackupsAlwaysKept},
      {"young ones are all kept", kBackupsAlwaysKept + 5, 0, kBackupsAlwaysKept + 5},
      {"never more than the limit", kMostBackups + 3, 0, kMostBackups},
  };
  for (const KeptCase& kept : cases) {
    SCOPED_TRACE(kept.name);
    TempDir dir;
    for (int made = 0; made < kept.backups; ++made) {
      writeFile("tolva", "backup " + std::to_string(made) + "\r\n");
      backUpFile("tolva", "tolva.bak");
      if (kept.daysApart == 0) continue;
      for (int number = 0; fs::exists(backupGenerationName("tolva.bak", number)); ++number) {
        makeOlder(backupGenerationName("tolva.bak", number), kept.daysApart);
      }
    }
    const std::vector<std::string> left = generations();
    ASSERT_EQ(left.size(), kept.kept);
    for (std::size_t number = 0; number < left.size(); ++number) {
      EXPECT_EQ(left[number],
                "backup " + std::to_string(kept.backups - 1 - static_cast<int>(number)) + "\r\n");
    }
    EXPECT_FALSE(
        fs::exists(fs::symlink_status(backupGenerationName("tolva.bak", static_cast<int>(kept.kept)))));
  }
}

// What stands at a numbered name is moved or removed as a name: a link is never followed, and
// a name beyond a gap is left alone, never replaced.
TEST(Backup, GenerationsMoveByNameNeverThroughALinkNorOverAnything) {
  TempDir dir;
  writeFile("victim", kVictim);
  writeFile("tolva", "first\r\n");
  backUpFile("tolva", "tolva.bak");
  fs::create_symlink("victim", "tolva.bak.1");
  writeFile("tolva.bak.3", "beyond a gap\r\n");
  writeFile("tolva", "second\r\n");
  backUpFile("tolva", "tolva.bak");
  EXPECT_EQ(readFile("tolva.bak"), "second\r\n");
  EXPECT_EQ(readFile("tolva.bak.1"), "first\r\n");
  EXPECT_TRUE(fs::is_symlink("tolva.bak.2"));
  EXPECT_EQ(readFile("tolva.bak.3"), "beyond a gap\r\n");
  EXPECT_EQ(readFile("victim"), kVictim);
}

// The generations move under the writers' lock when it can be had; while another program holds
// it past the wait, the backup is still made and the generations still move.
TEST(Backup, IsMadeAndMovesTheGenerationsWhileAnotherProgramHoldsTheLock) {
  TempDir dir;
  writeFile("tolva", "first\r\n");
  backUpFile("tolva", "tolva.bak");
  writeFile("tolva", "second\r\n");
  {
    const FileLock held("tolva");
    ASSERT_TRUE(held.held());
    backUpFile("tolva", "tolva.bak");
  }
  EXPECT_EQ(generations(), (std::vector<std::string>{"second\r\n", "first\r\n"}));
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

// A set-aside never replaces an earlier one nor writes through a link: it takes the next free
// name, with the reminder file's mode.
TEST(SetAside, TakesTheFirstFreeNameAndTheFilesMode) {
  TempDir dir;
  writeFile("victim", kVictim);
  EXPECT_EQ(writeSetAside("tolva.new", {"first"}, 0600), "tolva.new");
  fs::create_symlink("victim", "tolva.new.1");
  fs::create_symlink("dangling-target", "tolva.new.2");
  EXPECT_EQ(writeSetAside("tolva.new", {"second", "lines"}, 0640), "tolva.new.3");
  EXPECT_EQ(readFile("tolva.new"), "first\r\n");
  EXPECT_EQ(readFile("tolva.new.3"), "second\r\nlines\r\n");
  EXPECT_EQ(modeOf("tolva.new") & 07777, 0600u);
  EXPECT_EQ(modeOf("tolva.new.3") & 07777, 0640u);
  EXPECT_EQ(readFile("victim"), kVictim);
  EXPECT_FALSE(fs::exists("dangling-target"));
}

}  // namespace
}  // namespace pel::testing
