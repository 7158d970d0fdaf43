/*
 * Checks the rules for what is due against a given record, and the text form of that record,
 * without files or a clock. Small helpers build occurrences and records by hand; toldAt turns the
 * answer of dueAt into plain strings that a table of cases can list. The record tests pass lines
 * from recordLines back to readRecordLines, first untouched and then damaged in various ways.
 */
#include "core/notify/told_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calendar/calendar.h"

namespace pel::notify {
namespace {

const long long kDay = daysFromCivil({2027, 1, 5});

WallMinute at(long long day, int hour, int minute) { return wallMinute(day, hour * 60 + minute); }

Occurrence occurrence(std::string line, long long day, int time, int copy = 1) {
  Occurrence o;
  o.key = OccurrenceKey{std::move(line), copy, day, time};
  // The text is copied from the key because `line` has been moved from by now.
  o.text = o.key.line;
  return o;
}

// What a pass at `now` tells, as the lines of the occurrences, "!" after a late one.
std::vector<std::string> toldAt(const std::vector<Occurrence>& occurrences, const ToldRecord& record,
                                WallMinute now, const Settings& settings = {}) {
  std::vector<std::string> lines;
  for (const Due& due : dueAt(occurrences, record, now, settings))
    lines.push_back(due.occurrence->key.line + (due.late ? "!" : ""));
  return lines;
}

// The record counts as usable from the start, unlike a ToldRecord{}, which stands for a lost one
// in the cases below.
ToldRecord recordOf(WallMinute latestPass, std::vector<OccurrenceKey> told = {}) {
  ToldRecord record;
  record.usable = true;
  record.latestPass = latestPass;
  record.told.insert(told.begin(), told.end());
  return record;
}

TEST(NotifyRules, TellWhatHasComeDueAndNothingElse) {
  // The last two must stay silent in all the cases: one belongs to a day already over, the other
  // comes due on the next morning.
  const std::vector<Occurrence> file = {
      occurrence("haircut 15:00", kDay, 15 * 60),
      occurrence("dentist", kDay, OccurrenceKey::kUntimed),
      occurrence("midnight 00:05 tomorrow", kDay + 1, 5),
      occurrence("yesterday 23:59", kDay - 1, 23 * 60 + 59),
      occurrence("tomorrow untimed", kDay + 1, OccurrenceKey::kUntimed),
  };
  struct Case {
    const char* name;
    WallMinute now;
    ToldRecord record;
    Settings settings;
    std::vector<std::string> expected;
  };
  const ToldRecord fresh = recordOf(at(kDay, 7, 0));
  // The default settings warn 10 minutes ahead and tell untimed ones at 08:00, so the haircut
  // comes due at 14:50. A timed one is marked late once its due minute has passed, even before its
  // own time, as at 14:58; the untimed dentist gets no mark at 13:00. With a lost record, a pass
  // at 14:58 reaches back to 14:48 and finds the haircut but not the dentist, while one at 15:20
  // reaches back to 15:10 and finds neither.
  const Case cases[] = {
      {"before everything: nothing", at(kDay, 7, 59), fresh, {}, {}},
      {"the morning tells the untimed", at(kDay, 8, 0), fresh, {}, {"dentist"}},
      {"a later first pass of the day still tells the untimed", at(kDay, 13, 0), fresh, {}, {"dentist"}},
      {"ten minutes ahead of its time", at(kDay, 14, 50), fresh, {}, {"dentist", "haircut 15:00"}},
      {"one minute short of that: not yet", at(kDay, 14, 49), fresh, {}, {"dentist"}},
      {"after its time: late", at(kDay, 16, 0), fresh, {}, {"dentist", "haircut 15:00!"}},
      {"a quarter of an hour ahead", at(kDay, 14, 45), fresh, {15, 8 * 60}, {"dentist", "haircut 15:00"}},
      {"at its very time with no warning", at(kDay, 15, 0), fresh, {0, 8 * 60}, {"dentist", "haircut 15:00"}},
      {"morning off tells no untimed one", at(kDay, 15, 0), fresh, {0, std::nullopt}, {"haircut 15:00"}},
      {"across midnight, the day before",
       at(kDay, 23, 55),
       fresh,
       {},
       {"dentist", "haircut 15:00!", "midnight 00:05 tomorrow"}},
      {"told ones are not told again",
       at(kDay, 23, 55),
       recordOf(at(kDay, 23, 54),
                {{"dentist", 1, kDay, OccurrenceKey::kUntimed}, {"haircut 15:00", 1, kDay, 15 * 60}}),
       {},
       {"midnight 00:05 tomorrow"}},
      {"a lost record tells only the last minutes again",
       at(kDay, 14, 58),
       ToldRecord{},
       {},
       {"haircut 15:00!"}},
      {"a lost record: nothing older than the minutes before", at(kDay, 15, 20), ToldRecord{}, {}, {}},
      {"a clock set two days back trusts no record",
       at(kDay, 14, 55),
       recordOf(at(kDay + 2, 9, 0), {{"haircut 15:00", 1, kDay, 15 * 60}}),
       {},
       {}},
      {"a clock set one day back keeps the record",
       at(kDay, 14, 55),
       recordOf(at(kDay + 1, 9, 0), {{"haircut 15:00", 1, kDay, 15 * 60}}),
       {},
       {"dentist"}},
  };
  // The order is compared as well: the haircut stands first in the file, but the dentist, due
  // earlier, is expected before it.
  for (const Case& c : cases) EXPECT_EQ(toldAt(file, c.record, c.now, c.settings), c.expected) << c.name;
}

TEST(NotifyRules, IdenticalLinesAreTwoRemindersEachToldOnce) {
  const std::vector<Occurrence> file = {occurrence("same", kDay, 600, 1), occurrence("same", kDay, 600, 2)};
  ToldRecord record = recordOf(at(kDay, 9, 0));
  EXPECT_EQ(toldAt(file, record, at(kDay, 9, 50)), (std::vector<std::string>{"same", "same"}));
  // Only copy 1 is recorded, as if the second telling had not taken place. A minute later copy 2
  // is still owed, now late because its due minute was 09:50.
  record = recordAfter(record, at(kDay, 9, 50), {}, {file[0].key});
  EXPECT_EQ(toldAt(file, record, at(kDay, 9, 51)), (std::vector<std::string>{"same!"}));
}

TEST(NotifyRecord, ReadsBackWhatItWritesAndKeepsOnlyTheDaysStillToCome) {
  // The quotes, the comma, the carriage return and the control character must all survive being
  // written as one line of text, and so must a copy number other than 1.
  ToldRecord record = recordOf(at(kDay, 10, 0), {{"0105 2027 15:00 Haircut, \"Salon\"\r\x01", 2, kDay, 900},
                                                 {"old", 1, kDay - 3, OccurrenceKey::kUntimed}});
  const ToldRecord after = recordAfter(record, at(kDay, 10, 1), {}, {{"0000 DALY pills", 1, kDay + 1, 5}});
  EXPECT_EQ(after.latestPass, at(kDay, 10, 1));
  EXPECT_EQ(after.told.size(), 2u);  // the one of three days ago is gone
  const ToldRecord back = readRecordLines(recordLines(after));
  EXPECT_TRUE(back.usable);
  EXPECT_EQ(back.latestPass, after.latestPass);
  EXPECT_EQ(back.told, after.told);
}

TEST(NotifyRecord, ADamagedRecordIsNotTrustedAtAll) {
  const std::vector<std::string> good = recordLines(recordOf(at(kDay, 10, 0), {{"x", 1, kDay, 600}}));
  ASSERT_TRUE(readRecordLines(good).usable);
  // Nothing at all, a record that ends after its first line, and one whose first line is wrong.
  std::vector<std::vector<std::string>> damaged = {{}, {good[0]}, {"something else", good[1]}};
  // Each of these goes behind a good record, so a single bad line has to spoil the whole. They
  // have a last field that is too short or has a wrong character, 30 February, hour 25, copy 0, a
  // missing field, and no content.
  for (const std::string& bad :
       {std::string("told 2027-01-05 10:00 1 7"), std::string("told 2027-02-30 10:00 1 78"),
        std::string("told 2027-01-05 25:00 1 78"), std::string("told 2027-01-05 10:00 0 78"),
        std::string("told 2027-01-05 10:00 1 7g"), std::string("told 2027-01-05 10:00 1"), std::string("")}) {
    std::vector<std::string> lines = good;
    lines.push_back(bad);
    damaged.push_back(lines);
  }
  std::vector<std::string> cut = good;
  // Takes the last character off the third line, like a write that stopped short. This relies on a
  // record with one told occurrence having at least three lines.
  cut[2].resize(cut[2].size() - 1);
  damaged.push_back(cut);
  for (const auto& lines : damaged) {
    EXPECT_FALSE(readRecordLines(lines).usable) << (lines.empty() ? "(empty)" : lines.back());
  }
}

}  // namespace
}  // namespace pel::notify
