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

}  // namespace pel::detail
