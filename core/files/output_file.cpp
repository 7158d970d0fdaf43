#include "core/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/errors/runtime_error.h"
#include "core/files/descriptors.h"

namespace pel::files {

OutputFile::OutputFile(std::string target, unsigned widestMode) : target_(std::move(target)) {
  struct stat status {};
  mode_t mode = static_cast<mode_t>(widestMode) & 0666;
  if (::lstat(target_.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) {
      throw RuntimeError(error_number::kPathFileAccessError, target_ + " is not a regular file");
    }
    mode &= status.st_mode;
  }
  // The file and its registration for removal on a signal come into being together.
  const files::EndingSignalsHeld held;
  // The new file lies beside the target, so that the rename stays within one file system.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporary_ = target_ + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ < 0 && errno != EEXIST) throwSystemError(errno, target_);
  }
  if (fd_ < 0) throwSystemError(EEXIST, temporary_);
  files::registerTemporaryFile(temporary_);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    removeTemporary();
  }
}

void OutputFile::removeTemporary() {
  const files::EndingSignalsHeld held;
  ::unlink(temporary_.c_str());
  files::forgetTemporaryFile(temporary_);
}

void OutputFile::write(std::string_view data) { files::writeAll(fd_, data, target_); }

void OutputFile::commit() {
  // No flush to disk before the rename: the calendar is a copy made from the reminder file,
  // which stays as it was, and a flush of a large export costs more than making it.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int reason = errno;
    removeTemporary();
    throwSystemError(reason, target_);
  }
  const files::EndingSignalsHeld held;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int reason = errno;
    ::unlink(temporary_.c_str());
    files::forgetTemporaryFile(temporary_);
    throwSystemError(reason, target_);
  }
  files::forgetTemporaryFile(temporary_);
}

}  // namespace pel::files
