#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "tests/support/error_checks.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

// Bytes as they stand, a bare LF, a missing last line end and a NUL included.
const std::string kBook = std::string("0101 YEAR Happy\r\n1225 1990 Party\nlast", 38) + '\0';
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
