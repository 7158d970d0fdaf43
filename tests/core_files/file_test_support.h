#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "core/errors/runtime_error.h"

namespace pel::testing {

// The number of the RuntimeError that `operation` raises, 0 when it raises none.
template <typename Operation>
int errorNumberOf(Operation&& operation) {
  try {
    operation();
  } catch (const RuntimeError& error) {
    return error.number();
  }
  return 0;
}

// Permission bits do not stop the superuser, so tests that need a refused write say so.
inline bool runningAsRoot() { return ::geteuid() == 0; }

// Makes every write beyond `bytes` of file size fail (as a full disk would) for the object's
// life: the process's file size limit, with the signal it sends ignored so that the write
// itself reports the failure.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previousHandler_ = SIG_DFL;
};

}  // namespace pel::testing
