// Out of memory anywhere in a purge (the load, the backup, the walk, the rewrite) ends it with a
// notice, error 7, and the file exactly as it was or wholly rewritten: never a crash of the
// program with "std::bad_alloc", never a half-written file or a temporary file left behind.
// The failure is injected at each allocation of the routine in turn.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "core/dialogs/purge_edit.h"
#include "core/errors/runtime_error.h"
#include "programs/program_descriptions.h"
#include "tests/core_dialogs/dialog_harness.h"

namespace {

// How many allocations are still granted before one fails; negative: every one is.
std::atomic<long> grantedAllocations{-1};

void* allocate(std::size_t size) {
  if (grantedAllocations.load() >= 0 && grantedAllocations.fetch_sub(1) == 0) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace pel {
namespace {

namespace fs = std::filesystem;
using testing::fileOf;
using testing::readFile;
using testing::writeFile;

const std::string kBook =
    fileOf({"0301 1991 Past", "0401 1991 Coming", "0015 MONT Rent", "zz0101 1990 Marked"});
// Past offered and deleted (Y), the marked line dropped.
const std::string kPurged = fileOf({"0401 1991 Coming", "0015 MONT Rent"});

// Allowed `granted` allocations from the routine's start on.
struct GrantedFromHere {
  explicit GrantedFromHere(long granted) { grantedAllocations.store(granted); }
  ~GrantedFromHere() { grantedAllocations.store(-1); }
};

TEST(PurgeOutOfMemory, EndsWithANoticeAndTheFileWholeWhereverMemoryRunsOut) {
  bool finished = false;
  for (long granted = 0; !finished && granted < 20000; ++granted) {
    SCOPED_TRACE("failing after " + std::to_string(granted) + " allocations");
    testing::DialogHarness run;
    writeFile("tolva", kBook);
    run.keys.type("\r\rY\r");
    const ReminderBook book = bookOf(kPelmarkProgram);
    const std::string today = "03-15-1991";
    try {
      const GrantedFromHere limit(granted);
      purgeAndEdit(run.console, book, SystemDate(today).date());
      finished = true;
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number(), error_number::kOutOfMemory) << error.what();
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << "std::bad_alloc escaped the purge";
    }
    const std::string now = readFile("tolva");
    EXPECT_TRUE(now == kBook || now == kPurged) << now;
    if (finished) {
      EXPECT_EQ(now, kPurged);
    }
    for (const auto& entry : fs::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "tolva" || name == "tolva.bak" || name == ".tolva.lock") << name << " left behind";
    }
    if (fs::exists("tolva.bak")) {
      EXPECT_EQ(readFile("tolva.bak"), kBook);
    }
    if (HasFailure()) break;
  }
  EXPECT_TRUE(finished) << "the purge never finished";
}

}  // namespace
}  // namespace pel
