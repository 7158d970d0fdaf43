#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/errors/runtime_error.h"
#include "core/files/detail.h"

namespace pel::detail {

int openRetrying(const char* path, int flags, mode_t mode) {
  int fd = -1;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int openForReading(const std::string& path) {
  const int fd = openRetrying(path.c_str(), O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT) throw RuntimeError(error_number::kFileNotFound, path);
    throwSystemError(errno, path);
  }
  return fd;
}

ReadDescriptor::~ReadDescriptor() { ::close(fd_); }

}  // namespace pel::detail
