#include "core/process/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>

#include "core/errors/exit_status.h"

namespace pel {
namespace {

bool isDevNull(int fd) {
  struct stat open {};
  struct stat null {};
  return ::fstat(fd, &open) == 0 && ::stat("/dev/null", &null) == 0 && open.st_rdev == null.st_rdev &&
         S_ISCHR(open.st_mode);
}

// In a child, so the test's own descriptors stay: the closed ones come back on /dev/null, the
// open ones stay as they are, and the next file opened gets a descriptor above 2.
TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNullBeforeAnyFile) {
  for (const std::initializer_list<int> closed : {std::initializer_list<int>{0}, {1}, {0, 2}, {0, 1, 2}}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int keep = ::dup(1);  // a pipe or the terminal: stays open whatever is closed
      for (const int fd : closed) ::close(fd);
      const ClosedStandardDescriptors found = openClosedStandardDescriptors();
      int fault = 0;
      // Which were closed is remembered, so that a run writing there can refuse.
      const bool flags[] = {found.input, found.output, found.error};
      for (int fd = 0; fd <= 2; ++fd) {
        const bool wasClosed = std::find(closed.begin(), closed.end(), fd) != closed.end();
        if (flags[fd] != wasClosed) fault |= 8;
      }
      for (const int fd : closed) fault |= isDevNull(fd) ? 0 : 1;
      const int file = ::open("/proc/self/stat", O_RDONLY);
      if (file <= 2) fault |= 2;
      if (::fcntl(keep, F_GETFD) < 0) fault |= 4;
      ::_exit(fault);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), exit_status::kSucceeded) << "closed set starting with " << *closed.begin();
  }
}

}  // namespace
}  // namespace pel
