// The backup copy of a reminder file, made before the purge changes anything.
#include "core/files/backups.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/concurrency/background_task.h"
#include "core/errors/runtime_error.h"
#include "core/files/detail.h"
#include "core/files/text_file.h"
#include "core/files/whole_file_writes.h"

namespace pel {

using namespace detail;
using files::writeAll;

void backUpContent(std::string_view content, unsigned mode, const std::string& backupPath) {
  writeTemporary(
      backupPath, backupPath, newFileAttributes(static_cast<mode_t>(mode & 07777)),
      [content](GatherWriter& out) { out.add(content); },
      [&](TemporaryFile& temporary) {
        // rename replaces the name itself: a link there is replaced, not followed.
        temporary.renameTo(backupPath, backupPath);
        syncDirectory(directoryOf(backupPath));
      });
}

// Copies what is left of `from` (`size` bytes, as it was seen) to the end of `to`: inside the
// kernel where it can, else through a buffer, which also takes whatever the file grew by. The
// kernel's copy is asked for no more than is there: at a file size limit it refuses even an
// empty copy once the limit is reached.
void copyRest(int from, int to, off_t size, const std::string& path, const std::string& nameForErrors) {
  auto left = static_cast<std::size_t>(std::max<off_t>(size, 0));
  while (left > 0) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, left, 0);
    if (copied > 0) {
      left -= static_cast<std::size_t>(copied);
      continue;
    }
    if (copied == 0) break;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      throwSystemError(errno, nameForErrors);
    }
    break;
  }
  const auto buffer = std::make_unique_for_overwrite<char[]>(kCompareChunk);
  for (;;) {
    const ssize_t count = ::read(from, buffer.get(), kCompareChunk);
    if (count == 0) return;
    if (count < 0) {
      if (errno == EINTR) continue;
      throwSystemError(errno, path);
    }
    writeAll(to, std::string_view(buffer.get(), static_cast<std::size_t>(count)), nameForErrors);
  }
}

struct BackupInProgress::State {
  detail::TemporaryFileGuard removedOnSignal;
  std::unique_ptr<TemporaryFile> temporary;
  std::string backupPath;
};

BackupInProgress::BackupInProgress(const std::string& path, const std::string& backupPath)
    : state_(std::make_unique<State>()) {
  const detail::ReadDescriptor file(detail::openForReading(path));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throwSystemError(errno, path);
  state_->backupPath = backupPath;
  {
    const FileSizeSignalIgnored sizeLimitReported;
    state_->temporary = std::make_unique<TemporaryFile>(backupPath, backupPath);
    copyRest(file.get(), state_->temporary->fd(), status.st_size, path, backupPath);
    // No more readable than the file: its owner, group, mode and ACL.
    giveAttributes(state_->temporary->fd(), attributesOf(file.get(), path), backupPath);
  }
  // The flush to disk, the longest part, goes on while the program does other things.
  finishing_ = std::make_unique<concurrency::BackgroundTask>([state = state_.get()] {
    if (::fsync(state->temporary->fd()) != 0) throwSystemError(errno, state->backupPath);
    state->temporary->close(state->backupPath);
    state->temporary->renameTo(state->backupPath, state->backupPath);
    syncDirectory(directoryOf(state->backupPath));
  });
}

BackupInProgress::~BackupInProgress() = default;

void BackupInProgress::finish() {
  if (!finishing_) return;
  try {
    finishing_->wait();
  } catch (...) {
    state_.reset();  // the temporary file goes
    throw;
  }
  state_.reset();
}

void backUpFile(const std::string& path, const std::string& backupPath) {
  const detail::ReadDescriptor file(detail::openForReading(path));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throwSystemError(errno, path);
  writeTemporary(
      backupPath, backupPath, attributesOf(file.get(), path),
      [&](GatherWriter& out) { copyRest(file.get(), out.fd(), status.st_size, path, backupPath); },
      [&](TemporaryFile& temporary) {
        temporary.renameTo(backupPath, backupPath);
        syncDirectory(directoryOf(backupPath));
      });
}

}  // namespace pel
