// The backups of a reminder file, made before a purge or a sync rewrites it, kept in generations.
#include "core/files/backups.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <future>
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

std::string backupGenerationName(const std::string& backupPath, int generation) {
  return generation == 0 ? backupPath : backupPath + "." + std::to_string(generation);
}

namespace {

constexpr std::int64_t kSecondsKept = std::int64_t{kBackupDaysKept} * 24 * 60 * 60;

// What stands at a generation's name, seen without following a link; nothing when the name is free.
std::optional<struct stat> generationAt(const std::string& name) {
  struct stat status {};
  if (::lstat(name.c_str(), &status) == 0) return status;
  if (errno != ENOENT) throwSystemError(errno, name);
  return std::nullopt;
}

void removeGeneration(const std::string& name) {
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) throwSystemError(errno, name);
}

// Makes room for a new newest backup made at `madeAt`: the unbroken run of numbered
// generations is shortened to what is kept and moved one number up, from the oldest down, and
// the newest becomes number 1. A name beyond a gap in the run is left alone until the run
// reaches it, so no move ever replaces anything.
void moveGenerationsUp(const std::string& backupPath, const struct timespec& madeAt) {
  const auto newest = generationAt(backupPath);
  if (!newest || !S_ISREG(newest->st_mode)) return;  // replaced by the new one, not kept
  // ages[n]: the modification time of what becomes number n + 1 after the move.
  std::vector<std::int64_t> ages{madeAt.tv_sec - newest->st_mtim.tv_sec};
  while (static_cast<int>(ages.size()) < kMostBackups) {
    const auto older = generationAt(backupGenerationName(backupPath, static_cast<int>(ages.size())));
    if (!older) break;
    ages.push_back(madeAt.tv_sec - older->st_mtim.tv_sec);
  }
  // The first generation (counting the new one as 0) that is neither among the newest nor
  // young enough goes, with every older one.
  std::size_t kept = 0;
  while (kept < ages.size()) {
    const int number = static_cast<int>(kept) + 1;
    if (number >= kMostBackups) break;
    if (number >= kBackupsAlwaysKept && ages[kept] >= kSecondsKept) break;
    ++kept;
  }
  for (std::size_t gone = ages.size(); gone > kept; --gone) {
    removeGeneration(backupGenerationName(backupPath, static_cast<int>(gone) - 1));
  }
  for (std::size_t number = kept; number > 0; --number) {
    const std::string from = backupGenerationName(backupPath, static_cast<int>(number) - 1);
    const std::string to = backupGenerationName(backupPath, static_cast<int>(number));
    const EndingSignalsHeld held;
    // Never over anything: a name taken meanwhile fails the backup, with the reason, rather
    // than lose the generation there.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) continue;
    if ((errno != EINVAL && errno != ENOSYS) || ::rename(from.c_str(), to.c_str()) != 0) {
      throwSystemError(errno, from);
    }
  }
}

// Puts the complete, flushed and closed backup in place as the newest generation, under the
// writers' lock of `path`, so that two programs backing the same file up do not move the
// generations at once. A lock another program keeps past the wait (a purge that loaded the file
// while an edit held it) does not cost the backup: the generations then move without it, and
// since no move replaces a name, a move that meets another fails the backup instead of losing
// a generation.
void putInPlace(WholeFileWriter& temporary, const struct timespec& madeAt, const std::string& path,
                const std::string& backupPath, LockTaken lockTaken = LockTaken::here) {
  std::optional<FileLock> lock;
  if (lockTaken == LockTaken::here) lock.emplace(path);
  moveGenerationsUp(backupPath, madeAt);
  // rename replaces the name itself: a link there is replaced, not followed.
  temporary.replace();
}

struct timespec modificationTimeOf(int fd, const std::string& path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) throwSystemError(errno, path);
  return status.st_mtim;
}

}  // namespace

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
  State(const std::string& path, const std::string& backupPath) : path(path), backupPath(backupPath) {
    file.emplace(detail::openForReading(path));
  }

  std::optional<detail::ReadDescriptor> file;  // closed once copied
  std::optional<WholeFileWriter> temporary;
  std::string path;
  std::string backupPath;
  struct timespec madeAt {};
  // Set once the copy is made (or has failed), while the flush may still go on.
  std::promise<void> copyMade;
};

BackupInProgress::BackupInProgress(const std::string& path, const std::string& backupPath)
    : state_(std::make_unique<State>(path, backupPath)) {
  copyMade_ = state_->copyMade.get_future();
  // One task makes the copy and then gives it its attributes and flushes it to disk, the
  // longest part, while the program does other things.
  finishing_ = std::make_unique<concurrency::BackgroundTask>([state = state_.get()] {
    try {
      struct stat status {};
      if (::fstat(state->file->get(), &status) != 0) throwSystemError(errno, state->path);
      const FileSizeSignalIgnored sizeLimitReported;
      // No more readable than the file: its owner, group, mode and ACL.
      state->temporary.emplace(state->backupPath, attributesOf(state->file->get(), state->path), Flush::now,
                               AtName::nameItself);
      copyRest(state->file->get(), state->temporary->fd(), status.st_size, state->path, state->backupPath);
      state->madeAt = modificationTimeOf(state->temporary->fd(), state->backupPath);
      state->file.reset();
    } catch (...) {
      state->copyMade.set_exception(std::current_exception());
      return;
    }
    state->copyMade.set_value();
    state->temporary->complete();
  });
}

BackupInProgress::~BackupInProgress() = default;

void BackupInProgress::copied() {
  if (!copyMade_.valid()) return;
  try {
    copyMade_.get();
  } catch (...) {
    finishing_.reset();
    state_.reset();  // the temporary file goes
    throw;
  }
}

void BackupInProgress::finish() {
  if (!finishing_) return;
  try {
    copied();
    finishing_->wait();
    finishing_.reset();
    putInPlace(*state_->temporary, state_->madeAt, state_->path, state_->backupPath);
  } catch (...) {
    finishing_.reset();
    state_.reset();  // the temporary file goes
    throw;
  }
  state_.reset();
}

namespace {

void backUp(const std::string& path, const std::string& backupPath, LockTaken lockTaken) {
  const detail::ReadDescriptor file(detail::openForReading(path));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throwSystemError(errno, path);
  struct timespec madeAt {};
  writeTemporary(
      backupPath, backupPath, attributesOf(file.get(), path),
      [&](GatherWriter& out) {
        copyRest(file.get(), out.fd(), status.st_size, path, backupPath);
        madeAt = modificationTimeOf(out.fd(), backupPath);
      },
      [&](WholeFileWriter& temporary) { putInPlace(temporary, madeAt, path, backupPath, lockTaken); });
}

}  // namespace

void backUpFile(const std::string& path, const std::string& backupPath) {
  backUp(path, backupPath, LockTaken::here);
}

void backUpFileUnderLock(const std::string& path, const std::string& backupPath) {
  backUp(path, backupPath, LockTaken::byCaller);
}

}  // namespace pel
