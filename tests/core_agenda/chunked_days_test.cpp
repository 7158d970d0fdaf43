#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/agenda/agenda.h"
#include "core/agenda/chunked_days.h"

namespace pel::agenda {
namespace {

// Lists every record it is asked about, with its text as shown.
std::vector<Listing> everyRecord(std::string_view record, const Day&) {
  return {Listing{Kind::dated, " " + std::string(record)}};
}

// Records due on some of the days only: a weekly one on Sundays, a monthly one on the 20th,
// one dated day; the first days of the range list nothing.
const std::vector<std::string> kRecords{"0000 WEEK sunday \"quoted\"", "0020 MONT twentieth", "0325 2026 dated",
                                        "0000 WEEK second sunday", "0020 MONT caf\xe9"};

std::string written(bool json, const Chunking* chunking) {
  std::ostringstream out;
  AgendaWriter writer(out, json);
  DayIndex index(
      agendaDays({2026, 3, 16}, 40), everyRecord,
      [&writer](Kind kind, std::string_view shown, std::string_view whole, std::string& tail) {
        writer.appendTail(kind, shown, whole, tail);
      },
      true);
  for (const std::string& record : kRecords) index.add(record);
  if (chunking == nullptr) {
    index.forEachDay([&writer](const Day& day, const std::vector<std::string_view>& tails) { writer.addDay(day, tails); });
  } else {
    writeChunkedDays(index.lists(), writer, *chunking);
  }
  writer.finish();
  return out.str();
}

TEST(ChunkedDays, WritesTheSameBytesAsDayByDayWhateverTheChunks) {
  const std::vector<Chunking> chunkings{{1, 1, 1}, {1, 3, 1}, {3, 2, 2}, {7, 4, 8}, {39, 2, 1}, {1000, 4, 8}};
  for (const bool json : {false, true}) {
    const std::string expected = written(json, nullptr);
    ASSERT_NE(expected.find("sunday"), std::string::npos);
    for (const Chunking& chunking : chunkings) {
      EXPECT_EQ(written(json, &chunking), expected)
          << "json " << json << ", " << chunking.daysPerChunk << " days a chunk, " << chunking.threads << " threads";
    }
  }
}

TEST(ChunkedDays, AnAgendaOfNothingIsAnEmptyArray) {
  std::ostringstream out;
  AgendaWriter writer(out, true);
  DayIndex index(agendaDays({2026, 3, 16}, 30), everyRecord, [](Kind, std::string_view, std::string&) {}, true);
  writeChunkedDays(index.lists(), writer, Chunking{2, 3, 2});
  writer.finish();
  EXPECT_EQ(out.str(), "[]\n");
}

// Far more records than one batch of those kept for the rules: they are answered batch after
// batch and still come out in the order of the file.
TEST(DayIndex, KeepsTheFileOrderAcrossManyBatches) {
  constexpr int kRecordCount = 150000;
  const auto keptAsShown = [](Kind, std::string_view shown, std::string& out) { out += shown; };
  DayIndex index(agendaDays({2026, 1, 1}, 1), everyRecord, keptAsShown, true);
  std::vector<std::string> expected;
  for (int i = 0; i < kRecordCount; ++i) {
    const std::string record = (i % 3 == 0 ? "0000 DALY " : i % 3 == 1 ? "0101 YEAR " : "0101 2026 ") + std::to_string(i);
    index.add(record);
    if (i % 1000 == 0) index.add("0102 YEAR another day");
    expected.push_back(" " + record);
  }
  std::vector<std::string> seen;
  index.forEachDay([&seen](const Day&, const std::vector<std::string_view>& tails) {
    for (const std::string_view tail : tails) seen.emplace_back(tail);
  });
  EXPECT_EQ(seen, expected);
}

TEST(DayIndex, AFailureOfTheRulesInALaterBatchReachesTheCaller) {
  const DayRules failing = [](std::string_view record, const Day& day) {
    if (record == "0101 YEAR 70000") throw std::runtime_error("no rule for this one");
    return everyRecord(record, day);
  };
  const auto run = [&failing] {
    DayIndex index(agendaDays({2026, 1, 1}, 1), failing, [](Kind, std::string_view, std::string&) {}, true);
    for (int i = 0; i < 150000; ++i) index.add("0101 YEAR " + std::to_string(i));
    index.forEachDay([](const Day&, const std::vector<std::string_view>&) {});
  };
  EXPECT_THROW(run(), std::runtime_error);
}

}  // namespace
}  // namespace pel::agenda

namespace pel::agenda {
namespace {

// The file read in parts, each into an index of its own: taken together in order they list
// what one index of the whole file lists.
TEST(DayIndex, PartsTakenInOrderListWhatTheWholeFileLists) {
  const auto keptAsShown = [](Kind, std::string_view shown, std::string& out) { out += shown; };
  const std::vector<Day> days = agendaDays({2026, 3, 14}, 10);
  std::vector<std::string> records;
  for (int i = 0; i < 20000; ++i) {
    const std::string kinds[] = {"0000 DALY ", "0015 MONT ", "0316 YEAR ", "0000 WEEK ", "0317 2026 ", "0101 YEAR "};
    records.push_back(kinds[i % 6] + std::to_string(i));
  }
  const auto listed = [](DayIndex& index) {
    std::string text;
    index.forEachDay([&text](const Day& day, const std::vector<std::string_view>& tails) {
      for (const std::string_view tail : tails) text += isoDate(day.date) + std::string(tail) + "\n";
    });
    return text;
  };
  DayIndex whole(days, everyRecord, keptAsShown, true);
  for (const std::string& record : records) whole.add(record);
  const std::string expected = listed(whole);
  for (const std::size_t partCount : {2, 3, 7}) {
    std::vector<DayIndex> parts;
    for (std::size_t i = 0; i < partCount; ++i) parts.emplace_back(days, everyRecord, keptAsShown, true);
    for (std::size_t i = 0; i < records.size(); ++i) parts[i * partCount / records.size()].add(records[i]);
    std::vector<DayIndex> later;
    for (std::size_t i = 1; i < partCount; ++i) later.push_back(std::move(parts[i]));
    parts.front().takeAfter(later);
    later.clear();  // the listings now lie in the first part
    EXPECT_EQ(listed(parts.front()), expected) << partCount << " parts";
  }
}

}  // namespace
}  // namespace pel::agenda
