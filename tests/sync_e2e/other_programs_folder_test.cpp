#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

// One folder serves one program's file: the other program's folder is refused before anything
// is written, whether it shows by that program's sync state or only by the events it wrote
// (arrived from the server, say); other calendars' events and this program's own are taken.
namespace pel::testing {
namespace {

namespace fs = std::filesystem;

// Every file of the folder, dot-files included, with its content.
std::map<std::string, std::string> folderFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = readFile(entry.path());
  }
  return files;
}

std::string other(const std::string& program) { return program == "pelmark" ? "tavrin" : "pelmark"; }

PipedRun syncWith(const std::string& program, const std::string& folder) {
  return runBuiltProgram(program, {"--sync", folder});
}

// How the folder came to be the other program's.
enum class Evidence {
  itsState,         // the other program synced its file with the folder
  itsEventsOnly,    // the same, with the state since removed: only its events tell
  itsEventArrived,  // this program's folder, into which one of the other program's events came
};

struct WrongFolderCase {
  std::string program;  // the program that syncs the folder last
  Evidence evidence;
};

std::string nameOf(const WrongFolderCase& param) {
  const char* evidence[] = {"ItsState", "ItsEventsOnly", "ItsEventArrived"};
  return param.program + "On" + other(param.program) + "sFolderBy" +
         evidence[static_cast<int>(param.evidence)];
}

void PrintTo(const WrongFolderCase& param, std::ostream* out) { *out << nameOf(param); }

class WrongFolder : public ::testing::TestWithParam<WrongFolderCase> {
 protected:
  void SetUp() override {
    if (!ical::icalendarSupported())
      GTEST_SKIP() << "built without libical (install libical-dev): no --sync to test";
    writeFile("tolva", "0315 2027 Dentist\r\n0002 WEEK Choir\r\n");
    writeFile("things", "0401 2027 Taxes\r\n0105 YEAR Anniversary\r\n");
  }
  TempDir dir;
};

TEST_P(WrongFolder, IsRefusedBeforeAnythingIsWrittenNamingTheWholePathsAndWhatToRun) {
  const std::string program = GetParam().program;
  const std::string owner = other(program);
  std::string evidencePath;
  switch (GetParam().evidence) {
    case Evidence::itsState:
      ASSERT_EQ(syncWith(owner, "calendar").status, exit_status::kSucceeded);
      evidencePath = "calendar/." + reminderFileOf(owner) + ".sync";
      break;
    case Evidence::itsEventsOnly:
      ASSERT_EQ(syncWith(owner, "calendar").status, exit_status::kSucceeded);
      fs::remove("calendar/." + reminderFileOf(owner) + ".sync");
      fs::remove("calendar/" + reminderFileOf(owner) + ".sync");
      evidencePath = "calendar/";  // one of its events
      break;
    case Evidence::itsEventArrived: {
      ASSERT_EQ(syncWith(program, "calendar").status, exit_status::kSucceeded);
      ASSERT_EQ(syncWith(owner, "elsewhere").status, exit_status::kSucceeded);
      for (const auto& entry : fs::directory_iterator("elsewhere")) {
        if (entry.path().extension() == ".ics") {
          fs::copy_file(entry.path(), "calendar/arrived.ics");
          break;
        }
      }
      evidencePath = "calendar/arrived.ics";
      break;
    }
  }
  const std::map<std::string, std::string> before = folderFiles("calendar");
  const std::string fileBefore = readFile(reminderFileOf(program));

  const PipedRun refused = syncWith(program, "calendar");
  EXPECT_EQ(refused.status, exit_status::kNotRun) << refused.output << refused.errors;
  const std::string folder = (dir.path() / "calendar").string();
  for (const std::string& said : std::vector<std::string>{
           program + ": --sync calendar: ",
           folder + " is " + owner + "'s folder, not " + program + "'s: it holds " +
               (dir.path() / evidencePath).string(),
           "Synced with " + (dir.path() / reminderFileOf(program)).string() + " it would merge",
           std::string("nothing was changed"), "`" + owner + " --sync " + folder + "`",
           "`pelmark-sync " + (owner == "tavrin" ? std::string("--tavrin ") : std::string()) + folder +
               "`"}) {
    EXPECT_TRUE(holds(refused.errors, said)) << said << "\nin:\n" << refused.errors;
  }
  EXPECT_EQ(folderFiles("calendar"), before);
  EXPECT_EQ(readFile(reminderFileOf(program)), fileBefore);
}

INSTANTIATE_TEST_SUITE_P(EitherProgram, WrongFolder,
                         ::testing::Values(WrongFolderCase{"pelmark", Evidence::itsState},
                                           WrongFolderCase{"tavrin", Evidence::itsState},
                                           WrongFolderCase{"pelmark", Evidence::itsEventsOnly},
                                           WrongFolderCase{"tavrin", Evidence::itsEventsOnly},
                                           WrongFolderCase{"pelmark", Evidence::itsEventArrived},
                                           WrongFolderCase{"tavrin", Evidence::itsEventArrived}),
                         [](const ::testing::TestParamInfo<WrongFolderCase>& info) {
                           return nameOf(info.param);
                         });

// What tells a folder apart is the program that wrote its events, not that they came from
// elsewhere: another calendar's event and one this program wrote on another machine are taken.
TEST(RightFolder, TakesOtherCalendarsEventsAndThisProgramsOwnFromElsewhere) {
  if (!ical::icalendarSupported())
    GTEST_SKIP() << "built without libical (install libical-dev): no --sync to test";
  TempDir dir;
  writeFile("tolva", "");
  writeFile("elsewhere-tolva", "0316 2027 Lunch\r\n");
  ASSERT_EQ(runBuiltProgram("pelmark", {"-f", "elsewhere-tolva", "--sync", "elsewhere"}).status,
            exit_status::kSucceeded);
  fs::create_directory("calendar");
  for (const auto& entry : fs::directory_iterator("elsewhere")) {
    if (entry.path().extension() == ".ics") fs::copy_file(entry.path(), "calendar" / entry.path().filename());
  }
  writeFile("calendar/phone.ics",
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone Maker//Calendar 17.2//EN\r\nBEGIN:VEVENT\r\n"
            "UID:phone-1\r\nDTSTAMP:20260301T101500Z\r\nDTSTART;VALUE=DATE:20270317\r\nSUMMARY:Haircut\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n");
  const PipedRun taken = syncWith("pelmark", "calendar");
  EXPECT_EQ(taken.status, exit_status::kSucceeded) << taken.errors;
  EXPECT_EQ(readFile("tolva"), "0316 2027 Lunch\r\n0317 2027 Haircut\r\n");
}

}  // namespace
}  // namespace pel::testing
