// A purge of a file larger than the memory the program may have ends with a notice and the file
// as it was: never a crash with "std::bad_alloc".
#include <gtest/gtest.h>

#include <string>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

// A build under AddressSanitizer reserves far more address space than any limit leaves.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(OutOfMemory, APurgeLargerThanTheMemoryEndsWithANoticeAndTheFileAsItWas) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address space limit";
  struct Case {
    const char* program;
    const char* file;
    const char* keys;
    int status;  // tavrin traps no error: the notice ends it
  };
  const Case cases[] = {{"pelmark", "tolva", "P\r\r", exit_status::kSucceeded},
                        {"tavrin", "things", "PE\r", exit_status::kFailed}};
  // 40 MB of reminders, under an address space of 32 MiB: the file cannot be held whole.
  std::string book;
  const std::string line = "0301 2026 Past " + std::string(80, 'x') + "\r\n";
  while (book.size() < 40'000'000) book += line;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    writeFile(c.file, book);
    PipedProgram run;
    run.program = programPath(c.program);
    run.keys = c.keys;
    run.addressSpaceLimit = 32L << 20;
    const PipedRun purge = runPipedProgram(run);
    EXPECT_EQ(purge.status, c.status) << purge.errors;
    std::string said = purge.output + purge.errors;  // without the screen's breaks at 80 columns
    std::erase(said, '\n');
    EXPECT_TRUE(holds(said, std::string("Out of memory: there is not enough memory to purge ") + c.file +
                                "; it is left as it was"))
        << purge.output << purge.errors;
    EXPECT_FALSE(holds(said, "bad_alloc"));
    EXPECT_TRUE(readFile(c.file) == book) << "the file changed";
  }
}

}  // namespace
}  // namespace pel::testing
