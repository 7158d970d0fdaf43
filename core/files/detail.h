#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <string>

#include "core/files/descriptors.h"

// Internals shared by the files module's sources.
namespace pel::detail {

// open(2) with O_CLOEXEC, tried again when a signal interrupts it; -1 with errno on failure.
int openRetrying(const char* path, int flags, mode_t mode = 0);
// A descriptor for reading the whole file; a missing file is error 53, anything but a regular
// file (a device, a named pipe, a folder) is refused with error 75 naming what it is, any other
// failure a RuntimeError with the system's reason. The open never blocks: a named pipe without
// a writer would otherwise hold the program in open() for good.
int openForReading(const std::string& path);
// After a successful open with O_NONBLOCK of a descriptor: refuses anything but a regular file
// (closing the descriptor) and makes its reads blocking again.
void requireRegularFile(int fd, const std::string& path);

// The files module's own sources name these plain operations as its internals too.
using files::baseNameOf;
using files::directoryOf;
using files::fileKindName;
using files::ReadDescriptor;

enum class Locking { locked, busy, unsupported };
// Waits at most `wait` for an exclusive flock. A file system that cannot lock at all gives
// `unsupported`; `busy` means another program still holds it.
Locking lockDescriptor(int fd, std::chrono::milliseconds wait);

// Follows symbolic links to the file they finally name (which need not exist yet).
std::string resolveLinks(const std::string& path);

// Temporary files that a signal ending the program must not leave behind: registered while
// they exist, removed by removeTemporaryFilesOnSignal().
void registerTemporaryFile(const std::string& path);
void forgetTemporaryFile(const std::string& path);

// Holds back the signals a TemporaryFileGuard handles for the object's life, so that a file
// and its registration come into being together.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

// For the life of a write: a signal that would end the program (INT, TERM, HUP, USR1, ...) and
// still has its default action first removes the registered temporary files, then ends it as
// before.
class TemporaryFileGuard {
 public:
  TemporaryFileGuard();
  ~TemporaryFileGuard();
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

 private:
  unsigned replaced_ = 0;
};

// For the life of a write: a file size limit (ulimit -f) then fails the write with EFBIG, which
// is reported, instead of sending SIGXFSZ, whose default action ends the program with a
// temporary file or half a line left behind. A disposition the program chose itself stays.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored();
  ~FileSizeSignalIgnored();
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
  bool restore_ = false;
};

}  // namespace pel::detail
