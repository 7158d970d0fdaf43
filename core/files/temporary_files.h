#pragma once

#include <signal.h>

#include <string>

namespace pel {

// Removes the temporary files of the writes in progress, with async-signal-safe calls only:
// what a handler of a signal that ends the program calls before it ends it. The writes
// themselves do the same for such signals while the program leaves them their default action.
void removeTemporaryFilesOnSignal() noexcept;

}  // namespace pel

// What the whole-file writer (whole_file.h) uses so that no ending signal and no file size limit
// leaves its temporary file behind.
namespace pel::files {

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
// before. Guards nest: the first in force changes the signals' actions and the last puts them
// back, so that a guard held around a batch of writes makes each write's own guard free.
class TemporaryFileGuard {
 public:
  TemporaryFileGuard();
  ~TemporaryFileGuard();
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;
};

// For the life of a write: a file size limit (ulimit -f) then fails the write with EFBIG, which
// is reported, instead of sending SIGXFSZ, whose default action ends the program with a
// temporary file or half a line left behind. A disposition the program chose itself stays.
// These nest as the guards above do.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored();
  ~FileSizeSignalIgnored();
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;
};

}  // namespace pel::files
