#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "core/concurrency/testing_seam.h"
#include "core/concurrency/thread_policy.h"
#include "core/errors/exit_status.h"
#include "core/ical/ical_exchange.h"
#include "programs/program_descriptions.h"
#include "tests/support/temp_dir.h"

namespace pel::ical {
namespace {

// The export of a file of about `bytes` bytes: its size, how many threads it started, and its
// status.
struct ExportRun {
  std::size_t bytes;
  std::size_t threads;
  int status;
  std::string err;
};

ExportRun exported(std::size_t bytes) {
  const testing::TempDir dir;
  std::string file;
  for (int i = 0; file.size() < bytes; ++i) file += "0101 YEAR new year " + std::to_string(i) + "\r\n";
  testing::writeFile("tolva", file);
  std::ostringstream out, err;
  const std::size_t before = concurrency::threadsStarted();
  const int status = exportIcsCommand(kPelmarkProgram, "-", out, err);
  return {file.size(), concurrency::threadsStarted() - before, status, err.str()};
}

// A file below the size where threads pay is exported on the calling thread alone; a file
// past it on the threads the policy gives.
TEST(ExportThreads, OnlyAFilePastTheThresholdIsSharedAmongThreads) {
  const ExportRun small = exported(200);
  EXPECT_EQ(small.status, exit_status::kSucceeded) << small.err;
  EXPECT_EQ(small.threads, 0U);
  const ExportRun large = exported(concurrency::kParallelFromBytes + 1);
  EXPECT_EQ(large.status, exit_status::kSucceeded) << large.err;
  const std::size_t policy = concurrency::threadsFor(large.bytes);
  EXPECT_EQ(large.threads, policy > 1 ? policy : 0U);
  if (concurrency::threadCount() > 1) {
    EXPECT_GT(large.threads, 1U);
  }
}

// A thread the system refuses ends the export with the system's reason and a failed status,
// and writes no calendar.
TEST(ExportThreads, AThreadTheSystemRefusesFailsTheExportWithItsReason) {
  if (concurrency::threadCount() < 2) GTEST_SKIP() << "one processor: the export starts no thread";
  concurrency::failThreadStartsAfter(1);
  const testing::TempDir dir;
  std::string file;
  for (int i = 0; file.size() <= concurrency::kParallelFromBytes; ++i)
    file += "0101 YEAR new year " + std::to_string(i) + "\r\n";
  testing::writeFile("tolva", file);
  std::ostringstream out, err;
  const int status = exportIcsCommand(kPelmarkProgram, "calendar.ics", out, err);
  concurrency::failThreadStartsAfter(-1);
  EXPECT_EQ(status, exit_status::kNotRun);
  EXPECT_NE(err.str().find("cannot start a thread (Resource temporarily unavailable)"), std::string::npos)
      << err.str();
  EXPECT_FALSE(std::filesystem::exists("calendar.ics"));
}

}  // namespace
}  // namespace pel::ical
