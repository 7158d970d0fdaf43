#pragma once

#include <string>
#include <string_view>

#include "core/files/temporary_files.h"

// A file written whole or not at all, for what the programs make of the reminder file (an
// iCalendar export, a printed calendar): the text goes to a new file beside the target (created
// exclusively, never through a link) and is renamed over the target at commit(). Without
// commit() the new file is removed and the target stays as it was; so it is when a signal
// that ends the program (INT, TERM, HUP, ... left at their default action) comes meanwhile,
// and a file size limit (ulimit -f) fails the write instead of ending the program.
namespace pel::files {

class OutputFile {
 public:
  // Refuses (RuntimeError) a target that exists and is not a regular file. The new file gets
  // at most the permission bits `widestMode` (a copy of a private file stays private), fewer
  // when an existing target has fewer, and never more than the umask allows.
  OutputFile(std::string target, unsigned widestMode);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view data);
  void commit();

 private:
  void removeTemporary();

  // First of the members, so that they are there before the file and go after it.
  TemporaryFileGuard removedOnSignal_;
  FileSizeSignalIgnored sizeLimitReported_;
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace pel::files
