#include "core/files/output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "core/errors/runtime_error.h"

namespace pel::files {

WholeFileWriter outputFile(const std::string& target, FileAttributes copyAttributes) {
  struct stat status {};
  if (::lstat(target.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) {
      throw RuntimeError(error_number::kPathFileAccessError, target + " is not a regular file");
    }
    copyAttributes = narrowedTo(std::move(copyAttributes), status.st_mode);
  } else if (errno != ENOENT) {
    throwSystemError(errno, target);
  }
  return WholeFileWriter(target, std::move(copyAttributes), Flush::leftToCaller, AtName::nameItself);
}

}  // namespace pel::files
