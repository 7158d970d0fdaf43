/*
 * Runs printAgenda on reminder files written to a temporary folder and checks its status, its
 * output or error text, and the threads it starts. File size decides the path: two tests grow
 * their input past concurrency::kParallelFromBytes, the first stays at two lines. For the large
 * file the expected text comes from one DayIndex and one AgendaWriter driven directly. The thread
 * counter and the start-failure switch outlive a single run, so tests compare counts before and
 * after it and set the switch back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "core/agenda/agenda.h"
#include "core/concurrency/testing_seam.h"
#include "core/concurrency/thread_policy.h"
#include "core/errors/exit_status.h"
#include "core/errors/runtime_error.h"
#include "programs/program_descriptions.h"
#include "tests/support/temp_dir.h"

namespace pel::agenda {
namespace {

// Lists every record it is asked about, with its text as shown.
std::vector<Listing> everyRecord(std::string_view record, const Day&) {
  return {Listing{Kind::dated, " " + std::string(record)}};
}

struct Printed {
  int status;
  std::string out;
  std::string err;
};

Printed printed(const std::string& fileName, const Request& request) {
  const ReminderProgram program = onFile(kPelmarkProgram, fileName);
  std::ostringstream out, err;
  const int status = printAgenda(program, request, everyRecord, out, err);
  return {status, out.str(), err.str()};
}

// A reminder file of a few lines is read, indexed and written on the calling thread alone,
// however many days the agenda lists and in either form.
TEST(PrintAgenda, ASmallFileStartsNoThread) {
  const testing::TempDir dir;
  testing::writeFile("tolva", "0315 2027 dentist\r\n0000 DALY coffee\r\n");
  const std::vector<Request> requests{
      {{2026, 12, 25}, 365, false}, {{2026, 12, 25}, 365, true}, {{2026, 12, 25}, 1, false}};
  for (const Request& request : requests) {
    const std::size_t before = concurrency::threadsStarted();
    const Printed result = printed("tolva", request);
    EXPECT_EQ(concurrency::threadsStarted(), before) << request.days << " days, json " << request.json;
    EXPECT_EQ(result.status, exit_status::kSucceeded) << result.err;
    // The daily line is the one due in all three requests: the single day 25 December 2026 has no
    // dentist, whose date, 15 March 2027, lies in the 365-day ranges.
    EXPECT_NE(result.out.find("coffee"), std::string::npos);
  }
}

// A file past the size where work is spread over threads lists, byte for byte, what indexing
// its records one after another on one thread and writing them day by day lists.
TEST(PrintAgenda, ALargeFileListsWhatOneThreadLists) {
  const testing::TempDir dir;
  std::vector<std::string> records;
  std::string file;
  for (int i = 0; file.size() < concurrency::kParallelFromBytes + 4096; ++i) {
    std::string record;
    // Just three of every 50 lines are daily, weekly or monthly, which keeps the output small: a
    // daily line alone is listed 365 times.
    switch (i % 50) {
      case 0:
        record = "0000 DALY every day " + std::to_string(i);
        break;
      case 1:
        record = "000" + std::to_string(i % 7) + " WEEK weekday " + std::to_string(i);
        break;
      case 2:
        // 10 + i % 19 runs from 10 to 28, two digits and a day that every month has: i = 52 gives
        // 0024 MONT.
        record = "00" + std::to_string(10 + i % 19) + " MONT month day " + std::to_string(i);
        break;
      default: {
        // Days stop at 28, so February has them all. i = 4 gives 0505 2027. The 2027 lines have i
        // % 3 == 1, hence months 2, 5, 8 and 11, all inside the range from 25 December 2026 to 24
        // December 2027; the 1999 lines are never due.
        const int month = 1 + i % 12, day = 1 + i % 28;
        const std::string key =
            (month < 10 ? "0" : "") + std::to_string(month) + (day < 10 ? "0" : "") + std::to_string(day);
        record = key +
                 (i % 3 == 0   ? " YEAR yearly "
                  : i % 3 == 1 ? " 2027 dated "
                               : " 1999 long gone ") +
                 std::to_string(i) + " padding the line to a realistic length";
      }
    }
    records.push_back(record);
    file += record + "\r\n";
  }
  testing::writeFile("tolva", file);
  for (const bool json : {false, true}) {
    const Request request{{2026, 12, 25}, 365, json};
    std::ostringstream expected;
    AgendaWriter writer(expected, json);
    DayIndex index(
        agendaDays(request.first, request.days), everyRecord,
        [&writer](Kind kind, std::string_view shown, std::string_view whole, std::string& tail) {
          writer.appendTail(kind, shown, whole, tail);
        },
        true);
    for (const std::string& record : records) index.add(record);
    index.forEachDay(
        [&writer](const Day& day, const std::vector<std::string_view>& tails) { writer.addDay(day, tails); });
    writer.finish();

    // Read after the expected text is built, so that threads started while building it, if any,
    // are not counted.
    const std::size_t before = concurrency::threadsStarted();
    const Printed result = printed("tolva", request);
    EXPECT_EQ(result.status, exit_status::kSucceeded) << result.err;
    EXPECT_TRUE(result.out == expected.str())
        << "json " << json << ": " << result.out.size() << " bytes against " << expected.str().size();
    if (concurrency::threadCount() > 1) {
      EXPECT_GT(concurrency::threadsStarted(), before);
    }
  }
}

// A thread the system refuses ends the agenda with the system's reason and a failed status.
TEST(PrintAgenda, AThreadTheSystemRefusesFailsTheAgendaWithItsReason) {
  if (concurrency::threadCount() < 2) GTEST_SKIP() << "one processor: the agenda starts no thread";
  const testing::TempDir dir;
  std::string file;
  for (int i = 0; file.size() <= concurrency::kParallelFromBytes; ++i)
    file += "0101 YEAR new year " + std::to_string(i) + "\r\n";
  testing::writeFile("tolva", file);
  // With 0 the very next thread start is refused. The -1 after the run lifts this before anything
  // is checked, so later tests can start threads.
  concurrency::failThreadStartsAfter(0);
  const Printed result = printed("tolva", {{2026, 12, 25}, 365, false});
  concurrency::failThreadStartsAfter(-1);
  EXPECT_EQ(result.status, exit_status::kFailed);
  // Building the message through RuntimeError with EAGAIN takes the system's wording of the reason
  // from the same class, so the test does not spell it out.
  EXPECT_EQ(
      result.err,
      "pelmark: " +
          std::string(
              RuntimeError(error_number::kPathFileAccessError, "cannot start a thread", EAGAIN).what()) +
          "\n");
}

}  // namespace
}  // namespace pel::agenda
