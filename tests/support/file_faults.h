#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace pel::testing {

// Permission bits do not stop the superuser, so tests that need a refused write say so.
inline bool runningAsRoot() { return ::geteuid() == 0; }

// Makes every write that would grow a file beyond `bytes` fail (as a full disk would) for the
// object's life: the process's file size limit, with the signal it sends ignored so that the
// write itself reports the failure.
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
