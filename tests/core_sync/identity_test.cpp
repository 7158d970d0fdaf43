#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/files/text_file.h"
#include "core/sync/mirror.h"
#include "tests/core_sync/stand_in_codec.h"
#include "tests/support/temp_dir.h"

// What a line and an event are to the sync: a line its exact bytes and copy number, an event
// its UID, whatever file holds it. Renamed files stay the same events, two files holding one
// event are one reminder, a new line never takes a UID the folder holds, and what was reported
// once is not reported again.
namespace pel {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
using namespace sync_testing;

constexpr const char* kDentist = "0420 2027 Dentist";
constexpr const char* kRent = "0015 MONT Pay the rent";

// The stand-in as the real mapping is set up: the sync's own event files end with
// "@pelmark.ics", every other file came from another calendar.
CalendarCodec codecWithOwnFiles() {
  CalendarCodec codec = standInCodec();
  codec.ownFileSuffix = "@pelmark.ics";
  return codec;
}

SyncReport syncWithOwnFiles() { return syncReminderFile(kPlace, codecWithOwnFiles()); }

// The UIDs of the folder's event files, each as often as a file holds it.
std::multiset<std::string> folderUids() {
  std::multiset<std::string> uids;
  for (const auto& entry : fs::directory_iterator("vdir")) {
    if (entry.path().filename().string().starts_with('.')) continue;
    for (const std::string& uid : standInCodec().readEvents(readFile(entry.path())).uids) uids.insert(uid);
  }
  return uids;
}

bool changedNothing(const SyncReport& report) {
  return report.eventsWritten.empty() && report.eventsRemoved.empty() && report.linesAdded.empty() &&
         report.linesRemoved.empty() && report.eventsChanged.empty();
}

class Identity : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(Identity, EventFilesRenamedWithTheirContentAreTheSameEvents) {
  writeFile("tolva", fileOf({kDentist, kRent, "0101 2027 New year"}));
  syncNow();
  // The folder's sync tool named every file anew, each with its bytes unchanged.
  int renamed = 0;
  for (const std::string& name : {eventFile(kDentist), eventFile(kRent), eventFile("0101 2027 New year")}) {
    fs::rename("vdir/" + name, "vdir/renamed-" + std::to_string(++renamed) + ".ics");
  }
  const SyncReport report = syncNow();
  EXPECT_TRUE(changedNothing(report));
  EXPECT_EQ(report.eventsInStep, 3u);
  EXPECT_EQ(readFile("tolva"), fileOf({kDentist, kRent, "0101 2027 New year"}));
  // Under their new names they still own their lines.
  fs::remove("vdir/renamed-1.ics");
  syncNow();
  EXPECT_EQ(readFile("tolva"), fileOf({kRent, "0101 2027 New year"}));
  EXPECT_TRUE(changedNothing(syncNow()));
}

// Two files of the folder holding one event (one UID): one reminder, the second file named once.
struct DuplicateCase {
  const char* name;
  std::function<void()> before;  // what the folder and the file hold, synced, before the copy comes
  std::string copyName;
  std::string copyOf;  // the file it duplicates
};

void PrintTo(const DuplicateCase& c, std::ostream* out) { *out << c.name; }

class TwoFilesOneEvent : public Identity, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(TwoFilesOneEvent, GiveOneReminderAndAreNamedOnce) {
  const DuplicateCase& duplicate = GetParam();
  writeFile("tolva", "");
  fs::create_directory("vdir");
  duplicate.before();
  writeFile("vdir/" + duplicate.copyName, readFile("vdir/" + duplicate.copyOf));
  const SyncReport first = syncWithOwnFiles();
  EXPECT_EQ(readAllLines("tolva"), std::vector<std::string>{kDentist});
  ASSERT_EQ(first.notTaken.size(), 1u);
  EXPECT_NE(first.notTaken.front().find(duplicate.copyName + ": "), std::string::npos)
      << first.notTaken.front();
  EXPECT_NE(first.notTaken.front().find("the same event as " + duplicate.copyOf), std::string::npos)
      << first.notTaken.front();
  const SyncReport again = syncWithOwnFiles();
  EXPECT_TRUE(again.allTaken()) << again.notTaken.front();
  EXPECT_TRUE(changedNothing(again));
  EXPECT_EQ(readAllLines("tolva"), std::vector<std::string>{kDentist});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoFilesOneEvent,
    ::testing::Values(DuplicateCase{"BothArriveAtOnce",
                                    [] { writeFile("vdir/phone-a.ics", eventText("phone-1", {kDentist})); },
                                    "phone-b.ics", "phone-a.ics"},
                      DuplicateCase{"TheCopyArrivesLater",
                                    [] {
                                      writeFile("vdir/phone-a.ics", eventText("phone-1", {kDentist}));
                                      syncWithOwnFiles();
                                    },
                                    "phone-b.ics", "phone-a.ics"},
                      DuplicateCase{"ACopyOfTheSyncsOwnEvent",
                                    [] {
                                      writeFile("tolva", fileOf({kDentist}));
                                      syncWithOwnFiles();
                                    },
                                    "fetched-again.ics", eventFile(kDentist)}),
    [](const ::testing::TestParamInfo<DuplicateCase>& info) { return std::string(info.param.name); });

TEST_F(Identity, AnIdenticalSecondLineNeverTakesTheUidOfTheCopyFetchedFromTheServer) {
  // The line came from the server under a name of the sync tool's choosing, with its UID.
  fs::create_directory("vdir");
  writeFile("vdir/4b1c0e.ics", eventText(uidOf(kDentist, 1), {kDentist}));
  writeFile("tolva", "");
  syncNow();
  ASSERT_EQ(readAllLines("tolva"), std::vector<std::string>{kDentist});
  // The same reminder added again here.
  writeFile("tolva", fileOf({kDentist, kDentist}));
  const SyncReport report = syncNow();
  ASSERT_EQ(report.eventsWritten.size(), 1u);
  EXPECT_EQ(report.eventsWritten.front().fileName, eventFile(kDentist, 2));
  const std::multiset<std::string> uids = folderUids();
  EXPECT_EQ(uids, (std::multiset<std::string>{uidOf(kDentist, 1), uidOf(kDentist, 2)}));
  EXPECT_TRUE(changedNothing(syncNow()));
}

// A client left the event of a line saying nothing, keeping its name (and maybe its UID); the
// user adds the line again. A file that holds nothing at all is no reminder: the line takes it
// back under its own UID instead of going out as a second copy beside it. One that still holds
// anything (an event the file cannot take, a to-do) stays as it is, and the line is a copy.
TEST_F(Identity, ALineAddedAgainTakesBackItsEmptiedEventFileUnlessItHoldsAnything) {
  CalendarCodec codec = codecWithOwnFiles();
  codec.readEvents = [](std::string_view text) {
    EventsRead read = standInCodec().readEvents(text);
    read.holdsMore = text.find("\r\nTODO:") != std::string_view::npos;
    return read;
  };
  const std::string uid = uidOf(kDentist, 1);
  const struct {
    const char* what;
    std::string emptied;
    bool takenBack;
  } cases[] = {
      {"its UID kept", eventText(uid, {}), true},
      {"nothing kept", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", true},
      {"an event not taken", "BEGIN:VCALENDAR\r\nUID:" + uid + "\r\nNOTTAKEN:cancelled\r\nEND:VCALENDAR\r\n",
       false},
      {"a to-do", "BEGIN:VCALENDAR\r\nTODO:" + uid + "\r\nEND:VCALENDAR\r\n", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    fs::remove_all("vdir");
    fs::create_directory("vdir");
    writeFile("tolva", fileOf({kRent, kDentist}));
    syncReminderFile(kPlace, codec);
    writeFile(fs::path("vdir") / eventFile(kDentist), row.emptied);
    syncReminderFile(kPlace, codec);
    ASSERT_EQ(readAllLines("tolva"), std::vector<std::string>{kRent});
    writeFile("tolva", fileOf({kRent, kDentist}));
    const SyncReport report = syncReminderFile(kPlace, codec);
    ASSERT_EQ(report.eventsWritten.size(), 1u);
    const std::string taken = row.takenBack ? eventFile(kDentist) : eventFile(kDentist, 2);
    EXPECT_EQ(report.eventsWritten.front().fileName, taken);
    EXPECT_EQ(readFile(fs::path("vdir") / taken),
              eventText(uidOf(kDentist, row.takenBack ? 1 : 2), {kDentist}));
    EXPECT_EQ(fs::exists(fs::path("vdir") / eventFile(kDentist, 2)), !row.takenBack);
    if (!row.takenBack) {
      EXPECT_EQ(readFile(fs::path("vdir") / eventFile(kDentist)), row.emptied);
    }
    EXPECT_EQ(readAllLines("tolva"), (std::vector<std::string>{kRent, kDentist}));
    EXPECT_TRUE(changedNothing(syncReminderFile(kPlace, codec)));
  }
}

TEST_F(Identity, WithTheStateLostLinesThatReadAlikePairWithTheEventsOfTheirOwnUids) {
  // Two lines that differ by a trailing blank, each with its event; the events read back as
  // the same text (as iCalendar drops the blank).
  const std::string blank = std::string(kDentist) + " ";
  fs::create_directory("vdir");
  writeFile("vdir/" + eventFile(kDentist), eventText(uidOf(kDentist, 1), {kDentist}));
  writeFile("vdir/" + eventFile(blank), eventText(uidOf(blank, 1), {kDentist}));
  writeFile("tolva", fileOf({blank, kDentist}));
  const SyncReport report = syncNow();
  EXPECT_TRUE(changedNothing(report))
      << (report.eventsWritten.empty() ? "" : report.eventsWritten.front().line);
  EXPECT_EQ(report.eventsInStep, 2u);
  EXPECT_EQ(readFile("tolva"), fileOf({blank, kDentist}));
  EXPECT_EQ(folderUids().size(), 2u);
}

// What a sync reports of another calendar's events is reported by the first sync that meets
// it, and again only once the event changes.
TEST_F(Identity, AnEventNotTakenIsNamedOnceUntilItChanges) {
  writeFile("tolva", "");
  fs::create_directory("vdir");
  const std::string odd =
      "BEGIN:VCALENDAR\r\nUID:odd\r\nLINE:0101 2027 Taken\r\nNOTTAKEN:odd \"Cancelled\": cancelled\r\n";
  writeFile("vdir/phone-odd.ics", odd);
  EXPECT_EQ(syncWithOwnFiles().notTaken,
            std::vector<std::string>{"phone-odd.ics: odd \"Cancelled\": cancelled"});
  for (int run = 0; run < 2; ++run) {
    const SyncReport again = syncWithOwnFiles();
    EXPECT_TRUE(again.allTaken()) << again.notTaken.front();
    EXPECT_TRUE(changedNothing(again));
  }
  writeFile("vdir/phone-odd.ics", odd + "LINE:0102 2027 Also\r\n");
  EXPECT_EQ(syncWithOwnFiles().notTaken,
            std::vector<std::string>{"phone-odd.ics: odd \"Cancelled\": cancelled"});
  EXPECT_EQ(readFile("tolva"), fileOf({"0101 2027 Taken", "0102 2027 Also"}));
}

TEST_F(Identity, ALineKeptInItsEventIsToldOnceAndNotBroughtBack) {
  // A phone's event whose two lines the stand-in cannot take apart.
  writeFile("tolva", "");
  fs::create_directory("vdir");
  writeFile("vdir/phone-yoga.ics", eventText("yoga", {"0101 2027 Yoga", "0108 2027 Yoga"}));
  syncWithOwnFiles();
  writeFile("tolva", fileOf({"0101 2027 Yoga"}));
  const SyncReport first = syncWithOwnFiles();
  ASSERT_EQ(first.kept.size(), 1u);
  EXPECT_NE(first.kept.front().find("0108 2027 Yoga"), std::string::npos) << first.kept.front();
  for (int run = 0; run < 2; ++run) {
    const SyncReport again = syncWithOwnFiles();
    EXPECT_TRUE(again.kept.empty()) << again.kept.front();
    EXPECT_TRUE(changedNothing(again));
    EXPECT_EQ(readFile("tolva"), fileOf({"0101 2027 Yoga"}));
  }
}

}  // namespace
}  // namespace pel
