/*
 * Checks what already stands at an output's name before building its writer, and separately tells
 * which reminder file part a target would hit; outputFile doesn't make that second check itself,
 * so callers must.
 */
#include "core/files/output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "core/errors/runtime_error.h"
#include "core/files/descriptors.h"
#include "core/files/file_lock.h"

namespace pel::files {

WholeFileWriter outputFile(const std::string& target, FileAttributes copyAttributes) {
  struct stat status {};
  // lstat sees a link itself, so even one to a regular file fails S_ISREG.
  if (::lstat(target.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) {
      throw RuntimeError(error_number::kPathFileAccessError, target + " is not a regular file");
    }
    copyAttributes = narrowedTo(std::move(copyAttributes), status.st_mode);
  } else if (errno != ENOENT) {
    // A missing target is normal and leaves copyAttributes as given; other failures, such as
    // EACCES, throw.
    throwSystemError(errno, target);
  }
  return WholeFileWriter(target, std::move(copyAttributes), Flush::leftToCaller, AtName::nameItself);
}

ReminderFilePart reminderFilePartAt(const std::string& target, const std::string& fileName,
                                    const std::string& backupFileName) {
  // The first match wins, so a target matching both file and backup reports file.
  if (sameFile(target, fileName)) return ReminderFilePart::file;
  if (sameFile(target, backupFileName)) return ReminderFilePart::backup;
  if (sameFile(target, lockFileFor(fileName))) return ReminderFilePart::lock;
  return ReminderFilePart::none;
}

}  // namespace pel::files
