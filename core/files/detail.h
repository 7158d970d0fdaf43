#pragma once

#include <sys/types.h>

#include <string>

// Internals shared by the files module's sources.
namespace pel::detail {

// open(2) with O_CLOEXEC, tried again when a signal interrupts it; -1 with errno on failure.
int openRetrying(const char* path, int flags, mode_t mode = 0);
// A descriptor for reading the whole file; a missing file is error 53, any other failure a
// RuntimeError with the system's reason.
int openForReading(const std::string& path);

// A descriptor only read from, closed when the object goes: nothing was written through it,
// so closing cannot lose anything and its result does not matter.
class ReadDescriptor {
 public:
  explicit ReadDescriptor(int fd) : fd_(fd) {}
  ~ReadDescriptor();
  ReadDescriptor(const ReadDescriptor&) = delete;
  ReadDescriptor& operator=(const ReadDescriptor&) = delete;

  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace pel::detail
