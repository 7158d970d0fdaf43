#include "core/sync/mirror.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/sync/sync_state.h"
#include "tests/core_sync/stand_in_codec.h"
#include "tests/support/error_checks.h"
#include "tests/support/temp_dir.h"

namespace pel {
namespace {

namespace fs = std::filesystem;
using testing::raisesError;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
using namespace sync_testing;

constexpr const char* kDentist = "0315 1991 Dentist at 3";
constexpr const char* kRent = "0015 MONT Pay the rent";
constexpr const char* kChoir = "0002 WEEK Choir, at 8";
constexpr const char* kSetAside = "xx0101 YEAR Old party";
constexpr const char* kFreeText = "call Anna";

class Mirror : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(Mirror, FirstSyncWritesAnEventPerLineAndLeavesLinesICalendarCannotCarry) {
  writeFile("tolva", fileOf({kDentist, kSetAside, kRent, kFreeText}));
  const SyncReport report = syncNow();
  EXPECT_EQ(folderEvents(), (std::vector<std::string>{eventFile(kRent) + ": " + kRent,
                                                      eventFile(kDentist) + ": " + kDentist}));
  EXPECT_EQ(readFile("tolva"), fileOf({kDentist, kSetAside, kRent, kFreeText}));
  EXPECT_EQ(report.linesLeftAlone, 2u);
  EXPECT_TRUE(fs::exists("vdir/.tolva.sync"));
  EXPECT_TRUE(report.allTaken());
}

// A sync ended by a kill leaves its temporary files in the folder; the next sync removes
// those, and only those: nothing of another file's sync, nothing of another pattern, no link's
// target, no folder.
TEST_F(Mirror, TheNextSyncRemovesTheTemporaryFilesAKilledSyncLeftAndNothingElse) {
  writeFile("tolva", fileOf({kDentist, kRent}));
  syncNow();
  const std::vector<std::string> leftOvers = {
      ".20260315-dentist.ics.Ab12Cd",  // an event file's
      "..tolva.sync.XyZ123",           // the state's
      ".rewrite-aside",                // the removing rewrite's set-aside
      ".rewrite-aside.2",              //
      "..rewrite-aside.q1W2e3",        // and its temporary file
  };
  const std::vector<std::string> others = {
      "..things.sync.Ab12Cd",         // another reminder file's state
      ".20260315-dentist.ics.Ab12C",  // five letters: not the writer's six
      ".notes.txt.Ab12Cd",            // not an event file's
      "20260315-dentist.ics.Ab12Cd",  // no leading dot
      ".rewrite-asides",              //
      ".rewrite-aside.2b",            //
      "notes.txt",                    //
  };
  for (const std::string& name : leftOvers) writeFile("vdir/" + name, "half written");
  for (const std::string& name : others) writeFile("vdir/" + name, "the user's");
  writeFile("victim", "kept");
  fs::create_symlink("../victim", "vdir/.linked.ics.Ab12Cd");
  fs::create_directory("vdir/.folder.ics.Ab12Cd");
  const std::vector<std::string> events = folderEvents();

  syncNow();
  for (const std::string& name : leftOvers) EXPECT_FALSE(fs::exists("vdir/" + name)) << name;
  for (const std::string& name : others) EXPECT_EQ(readFile("vdir/" + name), "the user's") << name;
  EXPECT_TRUE(fs::is_symlink("vdir/.linked.ics.Ab12Cd"));
  EXPECT_EQ(readFile("victim"), "kept");
  EXPECT_TRUE(fs::is_directory("vdir/.folder.ics.Ab12Cd"));
  EXPECT_TRUE(fs::exists("vdir/.tolva.sync"));
  EXPECT_EQ(folderEvents(), events);
  EXPECT_EQ(readFile("tolva"), fileOf({kDentist, kRent}));
}

// Each case starts from a file and a folder in step (after a sync of `synced`), changes one
// side or both, syncs, and checks both sides.
struct ChangeCase {
  const char* name;
  std::vector<std::string> fileAfterChange;  // the reminder file as the user left it
  std::vector<std::string> eventsRemoved;    // event files taken away (on the server)
  std::vector<std::pair<std::string, std::vector<std::string>>> eventsArrived;  // file name, lines
  std::vector<std::string> expectedFile;
  std::vector<std::string> expectedFolder;
  bool backupExpected;
};

// gtest names a failing case by its parameter: its name, not a dump of its bytes.
void PrintTo(const ChangeCase& change, std::ostream* out) { *out << change.name; }

const std::vector<std::string> kSynced = {kDentist, kSetAside, kRent};

class MirrorChange : public Mirror, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(MirrorChange, GoesToTheOtherSide) {
  const ChangeCase& change = GetParam();
  writeFile("tolva", fileOf(kSynced));
  syncNow();
  writeFile("tolva", fileOf(change.fileAfterChange));
  for (const std::string& name : change.eventsRemoved) fs::remove("vdir/" + name);
  for (const auto& [name, lines] : change.eventsArrived) writeFile("vdir/" + name, eventText(name + "-uid", lines));

  syncNow();
  EXPECT_EQ(readFile("tolva"), fileOf(change.expectedFile));
  std::vector<std::string> expectedFolder = change.expectedFolder;
  std::sort(expectedFolder.begin(), expectedFolder.end());
  EXPECT_EQ(folderEvents(), expectedFolder);
  EXPECT_EQ(fs::exists("tolva.bak"), change.backupExpected);
  if (change.backupExpected) {
    EXPECT_EQ(readFile("tolva.bak"), fileOf(change.fileAfterChange));
  }

  // A second sync finds both sides in step and changes nothing.
  const SyncReport again = syncNow();
  EXPECT_EQ(readFile("tolva"), fileOf(change.expectedFile));
  EXPECT_EQ(folderEvents(), expectedFolder);
  EXPECT_TRUE(again.eventsWritten.empty() && again.eventsRemoved.empty() && again.linesAdded.empty() &&
              again.linesRemoved.empty());
}

const std::string kDentistFile = eventFile(kDentist);
const std::string kRentFile = eventFile(kRent);
const std::string kDentistEvent = kDentistFile + ": " + kDentist;
const std::string kRentEvent = kRentFile + ": " + kRent;

INSTANTIATE_TEST_SUITE_P(
    Cases, MirrorChange,
    ::testing::Values(
        ChangeCase{"LineAddedToTheFile",
                   {kDentist, kSetAside, kRent, kChoir},
                   {},
                   {},
                   {kDentist, kSetAside, kRent, kChoir},
                   {kDentistEvent, kRentEvent, eventFile(kChoir) + ": " + kChoir},
                   false},
        ChangeCase{
            "LinePurgedFromTheFile", {kSetAside, kRent}, {}, {}, {kSetAside, kRent}, {kRentEvent}, false},
        ChangeCase{
            "EventRemovedOnTheServer", kSynced, {kDentistFile}, {}, {kSetAside, kRent}, {kRentEvent}, true},
        ChangeCase{"EventArrivedFromTheServer",
                   kSynced,
                   {},
                   {{"phone.ics", {"1224 YEAR Eve"}}},
                   {kDentist, kSetAside, kRent, "1224 YEAR Eve"},
                   {kDentistEvent, kRentEvent, "phone.ics: 1224 YEAR Eve"},
                   false},
        ChangeCase{"WeekdayEventGivesSeveralLinesOnce",
                   kSynced,
                   {},
                   {{"gym.ics", {"0001 WEEK Gym", "0003 WEEK Gym"}}},
                   {kDentist, kSetAside, kRent, "0001 WEEK Gym", "0003 WEEK Gym"},
                   {kDentistEvent, kRentEvent, "gym.ics: 0001 WEEK Gym 0003 WEEK Gym"},
                   false},
        // Two events saying the same reminder are two reminders: each has its line, so that
        // one of them deleted leaves the other's.
        ChangeCase{"AnotherEventSayingALineTheFileHoldsGivesItsOwnCopy",
                   kSynced,
                   {},
                   {{"copy.ics", {kRent}}},
                   {kDentist, kSetAside, kRent, kRent},
                   {kDentistEvent, kRentEvent, "copy.ics: " + std::string(kRent)},
                   false},
        ChangeCase{"LineRetypedInTheEditPass",
                   {"0316 1991 Dentist at 4", kSetAside, kRent},
                   {},
                   {},
                   {"0316 1991 Dentist at 4", kSetAside, kRent},
                   {eventFile("0316 1991 Dentist at 4") + ": 0316 1991 Dentist at 4", kRentEvent},
                   false},
        ChangeCase{"EventChangedOnTheServer",
                   kSynced,
                   {kDentistFile},
                   {{kDentistFile, {"0316 1991 Dentist at 4"}}},
                   {kSetAside, kRent, "0316 1991 Dentist at 4"},
                   {kRentEvent, kDentistFile + ": 0316 1991 Dentist at 4"},
                   true},
        // The same reminder changed on both sides since the last sync: both versions stay.
        ChangeCase{"BothSidesChangedTheSameReminder",
                   {"0317 1991 Dentist at 5", kSetAside, kRent},
                   {kDentistFile},
                   {{kDentistFile, {"0316 1991 Dentist at 4"}}},
                   {"0317 1991 Dentist at 5", kSetAside, kRent, "0316 1991 Dentist at 4"},
                   {kRentEvent, kDentistFile + ": 0316 1991 Dentist at 4",
                    eventFile("0317 1991 Dentist at 5") + ": 0317 1991 Dentist at 5"},
                   false},
        // An event replaced by another that says the same (a weekday taken out of a weekly
        // event elsewhere leaves the other weekdays as events of their own).
        ChangeCase{"ReminderMovedToAnotherEventStaysInPlace",
                   kSynced,
                   {kDentistFile},
                   {{"moved.ics", {kDentist}}},
                   kSynced,
                   {kRentEvent, "moved.ics: " + std::string(kDentist)},
                   false},
        ChangeCase{"PurgedHereAndRemovedThereAlike",
                   {kSetAside, kRent},
                   {kDentistFile},
                   {},
                   {kSetAside, kRent},
                   {kRentEvent},
                   false},
        ChangeCase{"IdenticalLinesAreEventsOfTheirOwn",
                   {kDentist, kSetAside, kRent, kDentist},
                   {},
                   {},
                   {kDentist, kSetAside, kRent, kDentist},
                   {kDentistEvent, kRentEvent, eventFile(kDentist, 2) + ": " + kDentist},
                   false}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(Mirror, FirstSyncWithAFolderFullAlreadyMergesBothSides) {
  // Another machine synced first: the folder holds its events, one of them the very line
  // this file has too.
  fs::create_directory("vdir");
  writeFile("vdir/" + kRentFile, eventText(uidOf(kRent, 1), {kRent}));
  writeFile("vdir/other.ics", eventText("other", {"1111 YEAR Elsewhere"}));
  writeFile("tolva", fileOf({kDentist, kFreeText, kRent}));
  syncNow();
  EXPECT_EQ(readFile("tolva"), fileOf({kDentist, kFreeText, kRent, "1111 YEAR Elsewhere"}));
  EXPECT_EQ(folderEvents(), (std::vector<std::string>{"other.ics: 1111 YEAR Elsewhere", kRentEvent, kDentistEvent}));
}

TEST_F(Mirror, TheSameLineFetchedUnderAnotherFileNameIsOneReminder) {
  // A sync tool names a fetched file after its own rules; the UID inside tells it is this line.
  fs::create_directory("vdir");
  writeFile("vdir/4b1c0e.ics", eventText(uidOf(kRent, 1), {kRent}));
  writeFile("tolva", fileOf({kRent}));
  syncNow();
  EXPECT_EQ(readFile("tolva"), fileOf({kRent}));
  EXPECT_EQ(folderEvents(), (std::vector<std::string>{"4b1c0e.ics: " + std::string(kRent)}));
  fs::remove("vdir/4b1c0e.ics");
  syncForced();  // the only event gone: all of the folder, which takes the user's word
  EXPECT_EQ(readFile("tolva"), "");
}

TEST_F(Mirror, LinesICalendarCannotCarryKeepTheirPlacesThroughARemoval) {
  writeFile("tolva", fileOf({kSetAside, kDentist, kFreeText, kRent, "zz"}));
  syncNow();
  fs::remove("vdir/" + kDentistFile);
  syncNow();
  EXPECT_EQ(readFile("tolva"), fileOf({kSetAside, kFreeText, kRent, "zz"}));
}

TEST_F(Mirror, EventsNotTakenAreReportedOnceAndKeepTheStatusUntilThen) {
  writeFile("tolva", "");
  fs::create_directory("vdir");
  writeFile("vdir/odd.ics", "BEGIN:VCALENDAR\r\nUID:odd\r\nNOTTAKEN:odd \"Every other week\": no line says it\r\n");
  writeFile("vdir/junk.ics", "hello");
  const SyncReport first = syncNow();
  EXPECT_EQ(first.notTaken, (std::vector<std::string>{"junk.ics: not iCalendar",
                                                      "odd.ics: odd \"Every other week\": no line says it"}));
  EXPECT_TRUE(syncNow().allTaken());
  EXPECT_EQ(readFile("tolva"), "");
}

TEST_F(Mirror, OnlyRegularEventFilesAreReadNeverThroughALinkOrAPipe) {
  writeFile("tolva", fileOf({kRent}));
  fs::create_directory("vdir");
  writeFile("elsewhere", eventText("far", {"1111 YEAR Through a link"}));
  fs::create_symlink("../elsewhere", "vdir/link.ics");
  ASSERT_EQ(::mkfifo("vdir/pipe.ics", 0600), 0);
  syncNow();  // would block forever reading the pipe
  EXPECT_EQ(readFile("tolva"), fileOf({kRent}));
  EXPECT_EQ(readFile("elsewhere"), eventText("far", {"1111 YEAR Through a link"}));
}

TEST_F(Mirror, AMissingReminderFileIsRefusedOnceThereWasASync) {
  writeFile("tolva", fileOf({kDentist}));
  syncNow();
  fs::remove("tolva");
  EXPECT_TRUE(raisesError(error_number::kFileNotFound, [] { syncNow(); }));
  EXPECT_EQ(folderEvents(), (std::vector<std::string>{kDentistEvent}));
  EXPECT_FALSE(fs::exists("tolva"));
}

TEST_F(Mirror, AFirstSyncWithoutAReminderFileTakesTheFolder) {
  fs::create_directory("vdir");
  writeFile("vdir/a.ics", eventText("a", {kChoir}));
  syncNow();
  EXPECT_EQ(readFile("tolva"), fileOf({kChoir}));
}

TEST_F(Mirror, TheStateIsReplacedWholeAndOnlyWhenSomethingChanged) {
  writeFile("tolva", fileOf({kDentist}));
  syncNow();
  struct stat before {};
  ASSERT_EQ(::stat("vdir/.tolva.sync", &before), 0);
  syncNow();  // nothing changed: the state is not even written
  struct stat unchanged {};
  ASSERT_EQ(::stat("vdir/.tolva.sync", &unchanged), 0);
  EXPECT_EQ(unchanged.st_ino, before.st_ino);

  writeFile("tolva", fileOf({kDentist, kRent}));
  syncNow();
  struct stat after {};
  ASSERT_EQ(::stat("vdir/.tolva.sync", &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed into place, not rewritten
  for (const auto& entry : fs::directory_iterator("vdir")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("..")) << entry.path();  // no temporary left
  }
  const auto state = readSyncState("vdir/.tolva.sync");
  ASSERT_TRUE(state);
  ASSERT_EQ(state->events.size(), 2u);
  EXPECT_EQ(state->events[1].lines, (std::vector<std::string>{kRent}));
}

TEST_F(Mirror, AStateThatIsNoStateIsRefusedAndNothingIsTouched) {
  writeFile("tolva", fileOf({kDentist}));
  fs::create_directory("vdir");
  writeFile("vdir/.tolva.sync", "E 12 a.ics\n");
  EXPECT_TRUE(raisesError(error_number::kIllegalFunctionCall, [] { syncNow(); }));
  EXPECT_TRUE(folderEvents().empty());
}

SyncReport syncInZone(const std::string& zone) { return syncReminderFile(kPlace, zonedStandInCodec(zone)); }

std::size_t linesAt(const std::string& time) {
  const std::string text = readFile("tolva");
  std::size_t count = 0;
  for (std::size_t at = text.find(" " + time + " "); at != std::string::npos;
       at = text.find(" " + time + " ", at + 1))
    ++count;
  return count;
}

// The lines of other calendars' timed events are made in the run's zone, which the state keeps:
// a run in another zone replaces them, all of them if need be, and never adds a second set.
TEST_F(Mirror, ARunInAnotherZoneReplacesTheLinesOfTimedEventsFromElsewhere) {
  writeFile("tolva", fileOf({kDentist}));
  fs::create_directory("vdir");
  std::string phone = "BEGIN:VCALENDAR\r\nUID:phone-1\r\n";
  for (int day = 16; day < 28; ++day) phone += "AT:03" + std::to_string(day) + " 2026 9 Call\r\n";
  writeFile("vdir/phone.ics", phone + "END:VCALENDAR\r\n");
  syncInZone("+1");
  ASSERT_EQ(linesAt("10:00"), 12u);

  const SyncReport moved = syncInZone("+2");
  ASSERT_TRUE(moved.zoneChange);
  EXPECT_EQ(moved.zoneChange->from, "+1");
  EXPECT_EQ(moved.zoneChange->to, "+2");
  EXPECT_EQ(moved.zoneChange->replaced, 12u);
  EXPECT_EQ(moved.linesRemoved.size(), 12u);
  EXPECT_EQ(moved.linesAdded.size(), 12u);
  EXPECT_EQ(linesAt("10:00"), 0u);
  EXPECT_EQ(linesAt("11:00"), 12u);
  EXPECT_NE(readFile("tolva").find(kDentist), std::string::npos);
  EXPECT_NE(
      syncReportText(moved, kPlace, "pelmark")
          .find("Time zone: the lines of other calendars' timed events were made in +1 and are now made in "
                "+2; 12 lines were replaced by their times there\n"),
      std::string::npos);

  // In step in that zone; back in the first, the first lines again, once each.
  const SyncReport again = syncInZone("+2");
  EXPECT_FALSE(again.zoneChange);
  EXPECT_TRUE(again.linesAdded.empty() && again.linesRemoved.empty());
  syncInZone("+1");
  EXPECT_EQ(linesAt("10:00"), 12u);
  EXPECT_EQ(linesAt("11:00"), 0u);
  EXPECT_EQ(folderEvents().size(), 2u);
}

TEST_F(Mirror, AStateWithoutAZoneWasMadeInTheRunsZone) {
  writeFile("tolva", "");
  fs::create_directory("vdir");
  writeFile("vdir/phone.ics", "BEGIN:VCALENDAR\r\nUID:phone-1\r\nAT:0316 2026 9 Call\r\nEND:VCALENDAR\r\n");
  syncInZone("+1");
  // As an earlier version wrote it.
  std::string state = readFile("vdir/.tolva.sync");
  const std::size_t zone = state.find("\nZ +1\n");
  ASSERT_NE(zone, std::string::npos) << state;
  state.erase(zone + 1, 5);
  writeFile("vdir/.tolva.sync", state);
  const SyncReport report = syncInZone("+1");
  EXPECT_FALSE(report.zoneChange);
  EXPECT_TRUE(report.linesAdded.empty() && report.linesRemoved.empty());
  EXPECT_EQ(readFile("tolva"), fileOf({"0316 2026 10:00 Call"}));
  EXPECT_NE(readFile("vdir/.tolva.sync").find("\nZ +1\n"), std::string::npos);
}

TEST(SyncStateText, ReadsBackWhatItWrites) {
  const SyncState state{FileFingerprint{"pelmark", 42, 0xfeed},
                        {{"a.ics", 0xdeadbeefcafe, {"0101 YEAR One", ""}}, {"b c.ics", 0, {}}},
                        "America/New_York"};
  const std::string text = stateText(state);
  EXPECT_EQ(text,
            "reminder sync state 2\nF pelmark 42 feed\nZ America/New_York\nE deadbeefcafe a.ics\nL 0101 YEAR "
            "One\nL \nE 0 b "
            "c.ics\nN 2\n");
  const auto back = parseStateText(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(stateText(*back), text);
  // Every cut at a line end but the whole text is refused: a state cut short would take the
  // events after the cut for removed, or for new.
  for (std::size_t end = text.find('\n'); end + 1 < text.size(); end = text.find('\n', end + 1)) {
    EXPECT_FALSE(parseStateText(text.substr(0, end + 1))) << text.substr(0, end + 1);
  }
  for (const char* broken :
       {"", "reminder sync state 1", "reminder sync state 1\nL orphan\n",
        "reminder sync state 1\nE zz a.ics\n", "reminder sync state 1\nE 12 a.ics",
        "reminder sync state 2\nE 12 a.ics\nN 2\n", "reminder sync state 2\nN 0\nE 1 a.ics\nN 1\n",
        "reminder sync state 2\nE 1 a.ics\nF pelmark 1 1\nN 1\n",
        "reminder sync state 2\nF pelmark x 1\nN 0\n", "reminder sync state 2\nE 1 a.ics\nZ UTC\nN 1\n",
        "reminder sync state 2\nZ \nN 0\n"}) {
    EXPECT_FALSE(parseStateText(broken)) << broken;
  }
  // A state of the first version, written before fingerprints, is still read.
  const auto first = parseStateText("reminder sync state 1\nE 12 a.ics\nL 0101 YEAR One\n");
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->file);
  EXPECT_EQ(first->events.size(), 1u);
  // One written before zones were kept has none: its lines were made in this run's zone.
  const auto unzoned = parseStateText("reminder sync state 2\nF pelmark 42 feed\nE 12 a.ics\nN 1\n");
  ASSERT_TRUE(unzoned);
  EXPECT_FALSE(unzoned->zone);
}

TEST_F(Mirror, ReportNamesEveryChangeAndSumsUp) {
  writeFile("tolva", fileOf({kDentist, kSetAside}));
  syncNow();
  fs::remove("vdir/" + kDentistFile);
  writeFile("vdir/phone.ics", eventText("p", {"1224 YEAR Eve\x1b[2J"}));
  writeFile("tolva", fileOf({kDentist, kSetAside, kRent}));
  const SyncReport report = syncForced();  // the folder lost its only event: the user's word is needed
  EXPECT_EQ(syncReportText(report, kPlace, "pelmark"),
            "Added to vdir: " + kRentFile + "  " + kRent + "\n"
            "Added to tolva: 1224 YEAR Eve^[[2J  (phone.ics)\n"
            "Removed from tolva: 0315 1991 Dentist at 3  (" + kDentistFile + ")\n"
            "pelmark --sync vdir: 1 event added to and 0 removed from vdir; 1 line added to and 1 removed from "
            "tolva; 0 events in step; 1 line iCalendar cannot carry left as it is\n");
}

}  // namespace
}  // namespace pel
