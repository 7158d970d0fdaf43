// Every file the programs write whole, run as a user runs them: an export, a printed page, a
// sync's event files, its state, its backup and its rewrite of the reminder file, and the
// notification record. Each is no more readable than the file it comes from (mode, group and
// POSIX ACL), and neither a failed write nor an ending signal in the middle of one leaves a
// temporary file behind or the target cut short.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/files/whole_file.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

constexpr auto kPatience = std::chrono::seconds(60);

// Twelve reminders due at noon of the fixed day (for the notification pass, whose record then holds
// twelve lines) and twelve others, so that a sync may remove one without its guard against mass
// removal stepping in. Every file written from them is larger than kSizeLimit.
std::string reminders() {
  std::string text;
  for (int month = 1; month <= 12; ++month) {
    text +=
        "0315 2026 12:05 Appointment number " + std::to_string(month) + " of the day, with its details\r\n";
    text += (month < 10 ? "0" : "") + std::to_string(month) + "20 YEAR Reminder of month " +
            std::to_string(month) + " with its details\r\n";
  }
  return text;
}

// Room enough for a message on standard error, not for any of the files written.
constexpr long kSizeLimit = 320;

PipedRun run(const std::vector<std::string>& arguments) {
  PipedProgram program;
  program.program = programPath("pelmark");
  program.arguments = arguments;
  return runPipedProgram(program);
}

void syncOnce() { ASSERT_EQ(run({"--sync", "cal"}).status, exit_status::kSucceeded); }

// The first event file a sync made in its folder.
std::string firstEvent() {
  std::vector<std::string> names;
  if (!fs::exists("cal")) return "cal/(no event)";
  for (const auto& entry : fs::directory_iterator("cal")) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with("@pelmark.ics") && !name.starts_with('.')) names.push_back(entry.path().string());
  }
  std::sort(names.begin(), names.end());
  return names.empty() ? std::string("cal/(no event)") : names.front();
}

void writeRecorder() {
  writeFile("recorder", "#!/bin/sh\nexit 0\n");
  fs::permissions("recorder", fs::perms::owner_all);
}

struct User {
  const char* what;
  std::function<void()> before;  // what the run finds, beyond the reminder file
  std::vector<std::string> arguments;
  std::function<std::string()> written;  // the file it writes
  const char* pauseAt;                   // PEL_PAUSE_AT_TEMPORARY_OF for its temporary file
  bool madeFromTheFile;                  // a copy or a companion of tolva, or tolva itself
};

const std::vector<User>& users() {
  static const std::vector<User> all = {
      {"an export",
       [] {},
       {"--export-ics", "cal.ics"},
       [] { return std::string("cal.ics"); },
       "cal.ics",
       true},
      {"an export over an earlier one",
       [] { writeFile("cal.ics", "the old calendar"); },
       {"--export-ics", "cal.ics"},
       [] { return std::string("cal.ics"); },
       "cal.ics",
       true},
      {"a printed page",
       [] {},
       {"--print=page.svg", "2026-03-15"},
       [] { return std::string("page.svg"); },
       "page.svg",
       true},
      {"a sync's event file", [] {}, {"--sync", "cal"}, firstEvent, "*@pelmark.ics", true},
      {"a sync's state",
       [] {
         syncOnce();
         writeFile("tolva", reminders() + "0704 YEAR Fireworks\r\n");
       },
       {"--sync", "cal"},
       [] { return std::string("cal/.tolva.sync"); },
       ".tolva.sync",
       false},
      {"a sync's backup",
       [] {
         syncOnce();
         fs::remove(firstEvent());
       },
       {"--sync", "cal"},
       [] { return std::string("tolva.bak"); },
       "tolva.bak",
       true},
      {"a sync's rewrite of the reminder file",
       [] {
         syncOnce();
         fs::remove(firstEvent());
       },
       {"--sync", "cal"},
       [] { return std::string("tolva"); },
       "tolva",
       true},
      {"the notification record",
       writeRecorder,
       {"--notify", "--notify-command=./recorder"},
       [] { return std::string(".tolva.notified"); },
       ".tolva.notified",
       true},
  };
  return all;
}

// What a file is besides its bytes: owner, group, permission bits and ACL.
struct Look {
  uid_t owner;
  gid_t group;
  mode_t mode;
  std::string acl;
};

Look lookAt(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return {status.st_uid, status.st_gid, status.st_mode & 07777,
          runTool({"getfacl", "--omit-header", "--absolute-names", "--", path}).output};
}

// The temporary files of the whole-file writer left in `folder`.
std::vector<std::string> strays(const std::string& folder) {
  std::vector<std::string> found;
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 8 && files::isTemporaryNameOf(name, name.substr(1, name.size() - 8)))
      found.push_back(folder + "/" + name);
  }
  return found;
}

std::optional<std::string> contentOf(const std::string& path) {
  if (!fs::exists(path)) return std::nullopt;
  return readFile(path);
}

class WholeFileUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bits the checks expect of a copy are the source's: a umask that takes none of them.
    previousMask_ = ::umask(022);
    // The page needs the printing libraries; without them that row has nothing to show.
    writeFile("tolva", reminders());
    printing_ = run({"--print=probe.svg", "2026-03-15"}).status == exit_status::kSucceeded;
  }
  void TearDown() override { ::umask(previousMask_); }

  bool skipped(const User& user) const { return !printing_ && std::string(user.what) == "a printed page"; }

  TempDir dir;
  mode_t previousMask_ = 0;
  bool printing_ = false;
};

bool aclsWork() {
  writeFile("probe", "");
  const bool works = toolAvailable("setfacl") &&
                     runTool({"setfacl", "-m", "u:nobody:r--", "probe"}).status == exit_status::kSucceeded;
  fs::remove("probe");
  return works;
}

// A file shut to its group by its ACL (the group's bits show the mask), and a folder whose
// default ACL would hand entries on to every new file: whatever is written from the file
// looks as the file does.
TEST_F(WholeFileUsers, EachIsNoMoreReadableThanTheFileItComesFrom) {
  if (!aclsWork())
    GTEST_SKIP() << "setfacl is missing or the file system refuses ACLs (tools/install-test-deps)";
  struct Situation {
    const char* what;
    mode_t mode;
    const char* fileAcl;    // given to tolva, or none
    const char* folderAcl;  // the folder's default ACL, or none
  };
  const Situation situations[] = {
      {"a file with an ACL", 0640, "u:nobody:r--,g::---,m::r--", nullptr},
      {"a folder's default ACL", 0600, nullptr, "u:nobody:rw-,g::rw-,o::rw-"},
  };
  for (const Situation& situation : situations) {
    for (const User& user : users()) {
      if (!user.madeFromTheFile || skipped(user)) continue;
      SCOPED_TRACE(std::string(user.what) + ", " + situation.what);
      TempDir fresh;
      if (situation.folderAcl != nullptr) {
        ASSERT_EQ(runTool({"setfacl", "-d", "-m", situation.folderAcl, "."}).status, exit_status::kSucceeded);
      }
      writeFile("tolva", reminders());
      ::chmod("tolva", situation.mode);
      if (situation.fileAcl != nullptr) {
        ASSERT_EQ(runTool({"setfacl", "-m", situation.fileAcl, "tolva"}).status, exit_status::kSucceeded);
      }
      const Look source = lookAt("tolva");
      user.before();
      const PipedRun done = run(user.arguments);
      ASSERT_EQ(done.status, exit_status::kSucceeded) << done.output << done.errors;
      const Look written = lookAt(user.written());
      EXPECT_EQ(written.group, source.group);
      EXPECT_EQ(written.mode, source.mode) << std::oct << written.mode << " for " << source.mode;
      EXPECT_EQ(written.acl, source.acl);
    }
  }
}

// A write stopped by a full disk (a file size limit: every write that grows a file fails)
// reports the failure and leaves the target as it was and no temporary file.
TEST_F(WholeFileUsers, AFailedWriteLeavesNoTemporaryFileAndTheTargetAsItWas) {
  for (const User& user : users()) {
    if (skipped(user)) continue;
    SCOPED_TRACE(user.what);
    TempDir fresh;
    writeFile("tolva", reminders());
    user.before();
    const std::string target = user.written();
    const std::optional<std::string> was = contentOf(target);
    const std::string reminderFile = readFile("tolva");
    PipedProgram program;
    program.program = programPath("pelmark");
    program.arguments = user.arguments;
    program.fileSizeLimit = kSizeLimit;
    const PipedRun done = runPipedProgram(program);
    EXPECT_FALSE(done.hung);
    // A failure of the program's own (1, or 2 for an exchange), not its end by a signal.
    EXPECT_TRUE(done.status == exit_status::kFailed || done.status == exit_status::kNotRun)
        << done.status << ": " << done.output << done.errors;
    EXPECT_TRUE(holds(done.errors, "Disk full")) << done.errors;
    EXPECT_EQ(strays("."), std::vector<std::string>{});
    EXPECT_EQ(strays("cal"), std::vector<std::string>{});
    EXPECT_EQ(contentOf(target), was) << target;
    EXPECT_TRUE(readFile("tolva") == reminderFile) << "the reminder file changed";
  }
}

// An ending signal while the new file is complete beside its target and not yet renamed (the
// program held there until the signal comes, so the moment cannot be missed): the program
// ends of the signal, and neither the temporary file stays nor is the target touched.
TEST_F(WholeFileUsers, AnEndingSignalMidWriteLeavesNoTemporaryFileAndTheTargetAsItWas) {
  for (const User& user : users()) {
    if (skipped(user)) continue;
    SCOPED_TRACE(user.what);
    TempDir fresh;
    writeFile("tolva", reminders());
    user.before();
    const std::string target = user.written();
    const std::optional<std::string> was = contentOf(target);
    const std::string reminderFile = readFile("tolva");
    PipedProgram program;
    program.program = programPath("pelmark");
    program.arguments = user.arguments;
    program.preload = {pauseAtTemporaryCloseLibrary()};
    program.environment = {std::string("PEL_PAUSE_AT_TEMPORARY_OF=") + user.pauseAt};
    BackgroundProgram background(program);
    std::vector<pid_t> children;
    ASSERT_TRUE(
        pollUntil([&] { return (children = childrenOf(background.shellId())).size() == 1; }, kPatience));
    ASSERT_TRUE(waitUntilStopped(children.front(), kPatience))
        << "the run never reached its new file's close";
    ASSERT_FALSE(strays(".").empty() && strays("cal").empty())
        << "the new file is there while the run is held";
    ASSERT_EQ(::kill(children.front(), SIGTERM), 0);
    ASSERT_EQ(::kill(children.front(), SIGCONT), 0);
    const PipedRun ended = background.wait();
    EXPECT_FALSE(ended.hung);
    EXPECT_EQ(ended.status, exit_status::signalled(SIGTERM)) << ended.errors;
    EXPECT_EQ(strays("."), std::vector<std::string>{});
    EXPECT_EQ(strays("cal"), std::vector<std::string>{});
    if (target != "tolva") {
      EXPECT_EQ(contentOf(target), was) << target;
    }
    EXPECT_TRUE(readFile("tolva") == reminderFile) << "the reminder file changed";
  }
}

}  // namespace
}  // namespace pel::testing
