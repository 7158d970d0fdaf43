#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "core/sync/mirror.h"
#include "core/sync/sync_state.h"
#include "programs/program_descriptions.h"
#include "tests/core_sync/stand_in_codec.h"
#include "tests/support/error_checks.h"
#include "tests/support/temp_dir.h"

// What a sync must never do however the two sides came to differ: remove what was wiped or
// replaced on one side from the other, run twice at once from the same state, send a line
// back to the server as a copy of the event it came from, or make copies more readable than
// the file they come from.
namespace pel {
namespace {

namespace fs = std::filesystem;
using testing::raisesError;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
using namespace sync_testing;

// `count` one-time reminders, each its own event.
std::vector<std::string> reminders(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back("0101 2027 Reminder " + std::to_string(i));
  return lines;
}

std::string reasonOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RuntimeError& error) {
    return error.what();
  }
  return "";
}

// Each case syncs `synced` reminders, then changes one side; the next sync is refused, with its
// reason and the option that forces it, when the change removes all or most of that side.
struct RemovalCase {
  const char* name;
  int synced;
  std::function<void()> change;
  bool refused;
  const char* reason;  // part of the refusal's message
};

void keepFirstLines(int count) { writeFile("tolva", fileOf(std::vector<std::string>(reminders(count)))); }

void removeEventsOf(int first, int count) {
  const std::vector<std::string> lines = reminders(first + count);
  for (int i = first; i < first + count; ++i) fs::remove("vdir/" + eventFile(lines[i]));
}

// The event files are still there, but say nothing any more.
void emptyEventsOf(int first, int count, const std::string& content) {
  const std::vector<std::string> lines = reminders(first + count);
  for (int i = first; i < first + count; ++i) writeFile("vdir/" + eventFile(lines[i]), content);
}
const std::string kEmptyCalendar = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
// What the stand-in reads of a calendar whose events were turned into tasks: its UID, no line.
const std::string kTasksOnly = "BEGIN:VCALENDAR\r\nUID:task\r\nEND:VCALENDAR\r\n";

// Every line retyped where it stands, its date kept.
void retypeFirstLines(int count, int synced) {
  std::vector<std::string> lines = reminders(synced);
  for (int i = 0; i < count; ++i) lines[i] = "0101 2027 Retyped " + std::to_string(i);
  writeFile("tolva", fileOf(lines));
}

// gtest names a failing case by its parameter: its name, not a dump of its bytes.
void PrintTo(const RemovalCase& c, std::ostream* out) { *out << c.name; }

class MassRemoval : public ::testing::TestWithParam<RemovalCase> {
 protected:
  TempDir dir;
};

TEST_P(MassRemoval, IsRefusedUntilForced) {
  const RemovalCase& removal = GetParam();
  writeFile("tolva", fileOf(reminders(removal.synced)));
  syncNow();
  removal.change();
  const std::string fileBefore = readFile("tolva");
  const std::vector<std::string> folderBefore = folderEvents();
  const std::string stateBefore = readFile("vdir/.tolva.sync");

  const std::string reason = reasonOf([] { syncNow(); });
  if (!removal.refused) {
    // Carried out: the other side lost as much, each remaining line an event that says it.
    EXPECT_EQ(reason, "");
    const std::vector<std::string> events = folderEvents();
    EXPECT_EQ(
        readAllLines("tolva").size(),
        static_cast<std::size_t>(std::count_if(
            events.begin(), events.end(), [](const std::string& event) { return !event.ends_with(":"); })));
    return;
  }
  EXPECT_NE(reason.find(removal.reason), std::string::npos) << reason;
  EXPECT_NE(reason.find("nothing was changed"), std::string::npos) << reason;
  EXPECT_NE(reason.find("--force-delete"), std::string::npos) << reason;
  const std::string here = fs::current_path().string() + "/";
  EXPECT_NE(reason.find(here + "tolva is copied to " + here + "tolva.bak (the earlier copies in " + here +
                        "tolva.bak.1, .2, ...)"),
            std::string::npos)
      << reason;
  EXPECT_EQ(readFile("tolva"), fileBefore);
  EXPECT_EQ(folderEvents(), folderBefore);
  EXPECT_EQ(readFile("vdir/.tolva.sync"), stateBefore);
  EXPECT_TRUE(raisesError(error_number::kIllegalFunctionCall, [] { syncNow(); }));  // again, the same

  // Forced, the removal goes to the other side: as many lines as events that say one.
  syncForced();
  const std::vector<std::string> events = folderEvents();
  const auto saying = static_cast<std::size_t>(std::count_if(
      events.begin(), events.end(), [](const std::string& event) { return !event.ends_with(":"); }));
  EXPECT_EQ(readAllLines("tolva").size(), saying);
  EXPECT_TRUE(syncNow().eventsInStep == events.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MassRemoval,
    ::testing::Values(
        RemovalCase{"FileEmptiedToNoBytes", 3, [] { writeFile("tolva", ""); }, true, "tolva is empty"},
        // A program start that found no file made a new one with its first line.
        RemovalCase{"FreshFileWithItsFirstLine", 3,
                    [] { writeFile("tolva", fileOf({"1225 YEAR Christmas"})); }, true,
                    "holds none of the 3 reminders"},
        RemovalCase{"UnrelatedFileFromAnotherFolder", 2,
                    [] {
                      writeFile("tolva", fileOf({"0301 2027 Other", "0302 2027 Lines"}));
                    },
                    true, "it is a new file, or not the one that was synced"},
        RemovalCase{"TheOnlyReminderRemoved", 1, [] { writeFile("tolva", ""); }, true, "tolva is empty"},
        RemovalCase{"MostOfMoreThanTenRemovedFromTheFile", 12, [] { keepFirstLines(5); }, true,
                    "no longer holds 7 of the 12 reminders"},
        RemovalCase{"HalfOfTwelveRemovedFromTheFile", 12, [] { keepFirstLines(6); }, false, ""},
        RemovalCase{"TwoOfThreeRemovedFromTheFile", 3, [] { keepFirstLines(1); }, false, ""},
        RemovalCase{"FolderEmptied", 3, [] { removeEventsOf(0, 3); }, true,
                    "vdir no longer holds any of the 3 events"},
        RemovalCase{"MostOfMoreThanTenRemovedFromTheFolder", 12, [] { removeEventsOf(0, 7); }, true,
                    "vdir no longer holds 7 of the 12 events"},
        RemovalCase{"HalfOfTwelveRemovedFromTheFolder", 12, [] { removeEventsOf(0, 6); }, false, ""},
        RemovalCase{"TwoOfThreeRemovedFromTheFolder", 3, [] { removeEventsOf(1, 2); }, false, ""},
        // The boundary: more than ten, not ten or more.
        RemovalCase{"SixOfTenRemovedFromTheFile", 10, [] { keepFirstLines(4); }, false, ""},
        RemovalCase{"SixOfElevenRemovedFromTheFile", 11, [] { keepFirstLines(5); }, true,
                    "no longer holds 6 of the 11 reminders"},
        RemovalCase{"FiveOfElevenRemovedFromTheFile", 11, [] { keepFirstLines(6); }, false, ""},
        RemovalCase{"SixOfTenRemovedFromTheFolder", 10, [] { removeEventsOf(0, 6); }, false, ""},
        RemovalCase{"SixOfElevenRemovedFromTheFolder", 11, [] { removeEventsOf(0, 6); }, true,
                    "vdir no longer holds 6 of the 11 events"},
        // Event files that are there but say nothing have removed what they said.
        RemovalCase{"EveryEventFileAnEmptyCalendar", 3, [] { emptyEventsOf(0, 3, kEmptyCalendar); }, true,
                    "vdir no longer holds any of the 3 events"},
        RemovalCase{"EveryEventTurnedIntoATask", 3, [] { emptyEventsOf(0, 3, kTasksOnly); }, true,
                    "vdir no longer holds any of the 3 events"},
        RemovalCase{"MostOfMoreThanTenEventFilesEmptied", 12, [] { emptyEventsOf(0, 7, kEmptyCalendar); },
                    true, "vdir no longer holds 7 of the 12 events"},
        RemovalCase{"TwoOfThreeEventFilesEmptied", 3, [] { emptyEventsOf(1, 2, kEmptyCalendar); }, false, ""},
        // Retyped where they stand, with their dates: no new file.
        RemovalCase{"TheOnlyReminderRetyped", 1, [] { retypeFirstLines(1, 1); }, false, ""},
        RemovalCase{"EveryReminderOfASmallFileRetyped", 3, [] { retypeFirstLines(3, 3); }, false, ""},
        RemovalCase{"EveryReminderOfALargeFileRetyped", 12, [] { retypeFirstLines(12, 12); }, true,
                    "holds none of the 12 reminders"}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

class SyncSafety : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(SyncSafety, APurgeOfThePastIsNoMassRemovalButLosingEverythingStillIs) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 12; ++i)
    lines.push_back("03" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " 2026 Past " +
                    std::to_string(i));
  lines.push_back("0401 2026 Coming");
  lines.push_back("0402 2026 Coming too");
  writeFile("tolva", fileOf(lines));
  syncNow();
  writeFile("tolva", fileOf({"0401 2026 Coming", "0402 2026 Coming too"}));
  const SyncOptions onTheFifteenth{.today = 20260315};
  // Seen from before those days, it is most of the file gone.
  EXPECT_TRUE(raisesError(error_number::kIllegalFunctionCall,
                          [] { syncReminderFile(kPlace, standInCodec(), {.today = 20260101}); }));
  syncReminderFile(kPlace, standInCodec(), onTheFifteenth);
  EXPECT_EQ(folderEvents().size(), 2u);
  writeFile("tolva", "");
  EXPECT_TRUE(raisesError(error_number::kIllegalFunctionCall,
                          [&] { syncReminderFile(kPlace, standInCodec(), onTheFifteenth); }));
}

TEST_F(SyncSafety, AStateMadeForAnotherProgramsFileIsRefusedEvenWhenForced) {
  writeFile("tolva", fileOf(reminders(2)));
  syncNow();
  const SyncPlace tavrinsPlace{onFile(kTavrinProgram, "tolva"), "vdir"};
  for (const bool forced : {false, true}) {
    const std::string reason =
        reasonOf([&] { syncReminderFile(tavrinsPlace, standInCodec(), {.forceDelete = forced}); });
    EXPECT_NE(reason.find("made for pelmark's reminder file, not for tavrin's"), std::string::npos) << reason;
  }
}

TEST_F(SyncSafety, ASecondSyncWhileOneRunsIsRefusedAndTouchesNothing) {
  writeFile("tolva", fileOf(reminders(2)));
  syncNow();
  writeFile("tolva", fileOf(reminders(3)));
  // The lock a running sync holds from its first read to the state's write.
  const FileLock running("vdir/tolva.sync");
  ASSERT_TRUE(running.held());
  const std::string stateBefore = readFile("vdir/.tolva.sync");
  const std::string reason =
      reasonOf([] { syncReminderFile(kPlace, standInCodec(), {.lockWait = std::chrono::milliseconds(0)}); });
  EXPECT_NE(reason.find("another sync of tolva with vdir is running"), std::string::npos) << reason;
  EXPECT_EQ(folderEvents().size(), 2u);
  EXPECT_EQ(readFile("vdir/.tolva.sync"), stateBefore);
}

TEST_F(SyncSafety, WithTheStateLostLinesFromTheServerAreMatchedToTheirEvents) {
  // The phone's events came in, the state was lost (a folder made anew, say).
  fs::create_directory("vdir");
  writeFile("vdir/phone-1.ics", eventText("phone-1", {"0420 2027 Dentist"}));
  writeFile("vdir/phone-2.ics", eventText("phone-2", {"0001 WEEK Gym", "0003 WEEK Gym"}));
  writeFile("tolva", fileOf({"0420 2027 Dentist", "0001 WEEK Gym", "0003 WEEK Gym"}));
  for (const bool stateLost : {false, true}) {
    if (stateLost) fs::remove("vdir/.tolva.sync");
    const SyncReport report = syncNow();
    EXPECT_TRUE(report.eventsWritten.empty()) << report.eventsWritten.front().fileName;
    EXPECT_TRUE(report.linesAdded.empty());
    EXPECT_EQ(report.eventsInStep, 2u);
  }
  EXPECT_EQ(folderEvents(), (std::vector<std::string>{"phone-1.ics: 0420 2027 Dentist",
                                                      "phone-2.ics: 0001 WEEK Gym 0003 WEEK Gym"}));
  // The events own their lines again: removed on the server, they take them along.
  fs::remove("vdir/phone-1.ics");
  syncNow();
  EXPECT_EQ(readFile("tolva"), fileOf({"0001 WEEK Gym", "0003 WEEK Gym"}));
}

TEST_F(SyncSafety, IdenticalRemindersStayAsManyOnEveryMachine) {
  writeFile("tolva", fileOf({"0315 2027 Dentist", "0315 2027 Dentist", "0401 2027 Rent"}));
  syncNow();
  ASSERT_EQ(folderEvents().size(), 3u);
  // Another machine's folder, fetched from the server: both copies arrive as two lines.
  fs::create_directory("other");
  for (const auto& entry : fs::directory_iterator("vdir")) {
    if (entry.path().extension() == ".ics") fs::copy_file(entry.path(), "other" / entry.path().filename());
  }
  const SyncPlace other{onFile(kPelmarkProgram, "tolvb"), "other"};
  syncReminderFile(other, standInCodec());
  std::vector<std::string> lines = readAllLines("tolvb");
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"0315 2027 Dentist", "0315 2027 Dentist", "0401 2027 Rent"}));
  // One of them removed on the server: the other stays.
  fs::remove("other/" + eventFile("0315 2027 Dentist", 2));
  syncReminderFile(other, standInCodec());
  lines = readAllLines("tolvb");
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"0315 2027 Dentist", "0401 2027 Rent"}));
  syncReminderFile(other, standInCodec());
  EXPECT_EQ(readAllLines("tolvb").size(), 2u);
}

TEST_F(SyncSafety, AStateCutShortIsRefusedAsDamaged) {
  writeFile("tolva", fileOf(reminders(3)));
  syncNow();
  const std::string whole = readFile("vdir/.tolva.sync");
  // Cut after the second event: taken as truth it would make the third event new.
  const std::size_t cut = whole.find("\nE ", whole.find("\nE ") + 1) + 1;
  writeFile("vdir/.tolva.sync", whole.substr(0, cut));
  const std::string reason = reasonOf([] { syncNow(); });
  EXPECT_NE(reason.find("vdir/.tolva.sync is damaged"), std::string::npos) << reason;
  EXPECT_EQ(folderEvents().size(), 3u);
  EXPECT_EQ(readFile("tolva"), fileOf(reminders(3)));
}

// The event files and the state are never more readable than the reminder file, nor than the
// umask allows.
struct ModeCase {
  const char* name;
  mode_t fileMode;
  mode_t umask;
  mode_t eventMode;
};

// gtest names a failing case by its parameter: its name, not a dump of its bytes.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class WrittenModes : public ::testing::TestWithParam<ModeCase> {
 protected:
  TempDir dir;
};

TEST_P(WrittenModes, AreNoWiderThanTheReminderFile) {
  const ModeCase& modes = GetParam();
  writeFile("tolva", fileOf(reminders(1)));
  ASSERT_EQ(::chmod("tolva", modes.fileMode), 0);
  const mode_t previous = ::umask(modes.umask);
  syncNow();
  ::umask(previous);
  const auto modeOf = [](const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
  };
  EXPECT_EQ(modeOf("vdir/" + eventFile(reminders(1)[0])), modes.eventMode);
  EXPECT_EQ(modeOf("vdir/.tolva.sync") & ~modes.eventMode & 0066, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WrittenModes,
                         ::testing::Values(ModeCase{"PrivateFile", 0600, 022, 0600},
                                           ModeCase{"FileForTheGroup", 0640, 022, 0640},
                                           ModeCase{"OpenFileUnderAStrictUmask", 0644, 077, 0600},
                                           ModeCase{"OpenFile", 0644, 022, 0644}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pel
