#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/detail.h"
#include "core/files/text_file.h"

namespace pel {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
// What the merging rewrite reads of the file at a time to compare it with what was loaded:
// small enough to stay in the processor's cache between the read and the compare.
constexpr std::size_t kCompareChunk = std::size_t{64} << 10;
// How many other names a set-aside tries when its first name is taken.
constexpr int kMaxSetAsideNames = 1000;

using detail::baseNameOf;
using detail::FileSizeSignalIgnored;
using detail::directoryOf;
using detail::openRetrying;
using detail::resolveLinks;
using files::writeAll;

[[noreturn]] void throwBusy(const std::string& path) {
  throw RuntimeError(error_number::kPathFileAccessError,
                     path + " is being rewritten by another program; try again in a moment", EWOULDBLOCK);
}

void closeChecked(int fd, const std::string& path) {
  // After a failed close the descriptor is gone on Linux, so it is never closed twice.
  if (::close(fd) != 0 && errno != EINTR) throwSystemError(errno, path);
}

mode_t creationMode() {
  // umask can only be read by setting it; put it straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The temporary file of a rewrite: removed again unless it replaced the original.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& beside, const std::string& nameForErrors) {
    name_ = directoryOf(beside) + "/." + baseNameOf(beside) + ".XXXXXX";
    // mkostemp creates the file exclusively (O_EXCL), so nothing planted is ever opened. A
    // signal that would end the program waits until the file is registered for removal.
    const detail::EndingSignalsHeld held;
    fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) throwSystemError(errno, nameForErrors);
    detail::registerTemporaryFile(name_);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    const detail::EndingSignalsHeld held;
    if (!renamed_) ::unlink(name_.c_str());
    detail::forgetTemporaryFile(name_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }

  void close(const std::string& nameForErrors) {
    const int fd = fd_;
    fd_ = -1;
    closeChecked(fd, nameForErrors);
  }

  void renameTo(const std::string& target, const std::string& nameForErrors) {
    const detail::EndingSignalsHeld held;
    if (::rename(name_.c_str(), target.c_str()) != 0) throwSystemError(errno, nameForErrors);
    renamed_ = true;
    detail::forgetTemporaryFile(name_);
  }

  // Gives the file the name `target` only if nothing has that name yet; false when something
  // has. Never replaces anything, and never follows a link standing at the name.
  bool renameToNew(const std::string& target, const std::string& nameForErrors) {
    if (::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      renamed_ = true;
      return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throwSystemError(errno, nameForErrors);
    // A file system without that kind of rename: a second hard link fails as well when the
    // name is taken.
    if (::link(name_.c_str(), target.c_str()) != 0) {
      if (errno == EEXIST) return false;
      throwSystemError(errno, nameForErrors);
    }
    ::unlink(name_.c_str());
    renamed_ = true;
    return true;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool renamed_ = false;
};

void syncDirectory(const std::string& directory) {
  // The rename is done by now; a directory that cannot be synced (some file systems refuse)
  // does not undo it, so this is best effort.
  const int fd = openRetrying(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Gathers what a rewrite writes into few system calls: each piece is written from where it
// lies (the loaded block, a changed line's text, the line end), many in one writev, so nothing
// is copied on the way. The pieces must stay in place until they are flushed. Each writev
// carries at most a megabyte: the kernel takes a file's pages in far faster in such steps than
// in one call of many megabytes.
class GatherWriter {
 public:
  GatherWriter(int fd, const std::string& path) : fd_(fd), path_(path) { pieces_.reserve(kMaxPieces); }

  // For a writer that copies straight into the file: anything gathered must be flushed first.
  int fd() const { return fd_; }

  void add(std::string_view piece) {
    while (!piece.empty()) {
      const std::size_t part = std::min(piece.size(), kWriteSize - gathered_);
      // writev only reads the pieces; its iovec just has no const.
      pieces_.push_back({const_cast<char*>(piece.data()), part});
      gathered_ += part;
      piece.remove_prefix(part);
      if (gathered_ == kWriteSize || pieces_.size() == kMaxPieces) flush();
    }
  }
  void addLine(std::string_view line) {
    add(line);
    add(kLineEnd);
  }
  // Writes everything gathered or raises the system's reason; a short write is followed by
  // another, which then reports why the first one stopped.
  void flush() {
    std::size_t first = 0;
    while (first < pieces_.size()) {
      const ssize_t count = ::writev(fd_, pieces_.data() + first, static_cast<int>(pieces_.size() - first));
      if (count < 0) {
        if (errno == EINTR) continue;
        throwSystemError(errno, path_);
      }
      if (count == 0) throwSystemError(ENOSPC, path_);
      auto written = static_cast<std::size_t>(count);
      while (first < pieces_.size() && written >= pieces_[first].iov_len) {
        written -= pieces_[first].iov_len;
        ++first;
      }
      if (written > 0) {
        pieces_[first].iov_base = static_cast<char*>(pieces_[first].iov_base) + written;
        pieces_[first].iov_len -= written;
      }
    }
    pieces_.clear();
    gathered_ = 0;
  }

 private:
  static constexpr std::size_t kMaxPieces = IOV_MAX;
  static constexpr std::size_t kWriteSize = std::size_t{1} << 20;

  int fd_;
  const std::string& path_;
  std::vector<iovec> pieces_;
  std::size_t gathered_ = 0;
};

void writeLines(GatherWriter& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out.addLine(line);
}

// Unchanged lines that already end with CR LF are written exactly as they were read, so a run
// of them goes out as one piece of the loaded block.
void writeLines(GatherWriter& out, const LineList& lines) {
  const std::string_view loaded = lines.loaded();
  const auto& changes = lines.changes();
  if (lines.allEndWithCrLf()) {
    // The usual file: only the changed lines need a look, and the loaded bytes between them
    // go out as they are.
    std::size_t written = 0;
    for (const auto& [index, text] : changes) {
      if (index >= lines.size()) break;  // no such line to change
      const std::string_view line = lines.loadedLine(index);
      const auto lineStart = static_cast<std::size_t>(line.data() - loaded.data());
      out.add(loaded.substr(written, lineStart - written));
      if (text) out.addLine(*text);
      written = lineStart + line.size() + kLineEnd.size();
    }
    out.add(loaded.substr(written));
    return;
  }
  auto nextChange = changes.begin();
  std::size_t runStart = 0;  // the loaded bytes not yet written, up to the current line
  std::size_t runStop = 0;
  const auto flushRun = [&] {
    if (runStop > runStart) out.add(loaded.substr(runStart, runStop - runStart));
  };
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line = lines.loadedLine(index);
    const auto lineStart = static_cast<std::size_t>(line.data() - loaded.data());
    const bool changed = nextChange != changes.end() && nextChange->first == index;
    if (!changed && lines.endsWithCrLf(index)) {
      if (runStop != lineStart) {
        flushRun();
        runStart = lineStart;
      }
      runStop = lineStart + line.size() + kLineEnd.size();
      continue;
    }
    flushRun();
    runStart = runStop = 0;
    if (!changed) {
      out.addLine(line);  // a line feed alone, or no line end at all
    } else {
      if (nextChange->second) out.addLine(*nextChange->second);
      ++nextChange;
    }
  }
  flushRun();
}

enum class LockTaken { here, byCaller };

// Writes what `write` writes into a new temporary file beside `beside`, flushed to disk, with
// permission bits `mode`; `finish` then gives it its name.
template <typename Write, typename Finish>
void writeTemporary(const std::string& beside, const std::string& nameForErrors, mode_t mode,
                    const struct stat* owner, const Write& write, const Finish& finish) {
  const FileSizeSignalIgnored sizeLimitReported;
  const detail::TemporaryFileGuard removedOnSignal;
  TemporaryFile temporary(beside, nameForErrors);
  GatherWriter out(temporary.fd(), nameForErrors);
  write(out);
  out.flush();
  if (::fsync(temporary.fd()) != 0) throwSystemError(errno, nameForErrors);
  if (owner != nullptr) {
    // The superuser editing someone's file keeps its owner and group; a plain user cannot give
    // files away (requireReplaceable refused another's file). Before the mode, since a change
    // of owner clears set-id bits.
    [[maybe_unused]] const int chowned = ::fchown(temporary.fd(), owner->st_uid, owner->st_gid);
  }
  if (::fchmod(temporary.fd(), mode) != 0) throwSystemError(errno, nameForErrors);
  temporary.close(nameForErrors);
  finish(temporary);
}

// Replaces the file's content with what `write` writes, atomically: a temporary file beside
// it, flushed to disk, renamed over it, keeping its permissions.
template <typename Write>
void replaceContent(const std::string& path, const Write& write, LockTaken lockTaken = LockTaken::here) {
  const std::string target = resolveLinks(path);
  struct stat original {};
  bool exists = true;
  if (::stat(target.c_str(), &original) != 0) {
    if (errno != ENOENT) throwSystemError(errno, path);
    exists = false;
  }
  if (exists) requireReplaceable(path);
  const mode_t mode = exists ? (original.st_mode & 07777) : creationMode();

  std::optional<FileLock> lock;
  if (lockTaken == LockTaken::here) {
    lock.emplace(target);
    if (lock->busy()) throwBusy(path);
  }
  writeTemporary(target, path, mode, exists ? &original : nullptr, write, [&](TemporaryFile& temporary) {
    temporary.renameTo(target, path);
    syncDirectory(directoryOf(target));
  });
}

// The first of `asidePath`, `asidePath`.1, .2, ... that nothing has taken, filled with what
// `write` writes.
template <typename Write>
std::string setAsideWith(const std::string& asidePath, mode_t mode, const Write& write) {
  std::string taken;
  writeTemporary(asidePath, asidePath, mode, nullptr, write, [&](TemporaryFile& temporary) {
    for (int number = 0; number <= kMaxSetAsideNames; ++number) {
      const std::string name = number == 0 ? asidePath : asidePath + "." + std::to_string(number);
      if (temporary.renameToNew(name, asidePath)) {
        taken = name;
        syncDirectory(directoryOf(name));
        return;
      }
    }
    throwSystemError(EEXIST, asidePath);
  });
  return taken;
}

}  // namespace

namespace {

// The lines appended under the lock the caller holds.
void appendHeld(const std::string& path, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  const FileSizeSignalIgnored sizeLimitReported;
  std::string record;
  for (const std::string& line : lines) {
    record += line;
    record += kLineEnd;
  }
  // Reading is only for a look at the last byte; a write-only file is still appended to. The
  // open never blocks on a named pipe; anything but a regular file is refused before a byte
  // goes out.
  int fd = openRetrying(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK, 0666);
  if (fd < 0 && errno == EACCES) fd = openRetrying(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK, 0666);
  if (fd < 0) throwSystemError(errno, path);
  detail::requireRegularFile(fd, path);

  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    const int error = errno;
    ::close(fd);
    throwSystemError(error, path);
  }
  // No write permission means the user made the file read-only; the superuser, whom open()
  // lets through, is held to that as the purge is.
  if ((before.st_mode & 0222) == 0) {
    ::close(fd);
    throwSystemError(EACCES, path);
  }
  // A file whose last line lacks its line end (edited by hand) would glue the new line onto
  // it; end that line first.
  char last = '\n';
  if (before.st_size > 0 && ::pread(fd, &last, 1, before.st_size - 1) == 1 && last != '\n') {
    record.insert(0, kLineEnd);
  }
  try {
    writeAll(fd, record, path);
  } catch (const RuntimeError&) {
    // Take back whatever part of the lines got in, so the file ends with a whole line.
    [[maybe_unused]] const int truncated = ::ftruncate(fd, before.st_size);
    ::close(fd);
    throw;
  }
  closeChecked(fd, path);
}

}  // namespace

void appendLine(const std::string& path, std::string_view line) { appendLines(path, {std::string(line)}); }

void appendLines(const std::string& path, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  // Under the lock no rewrite can replace the file between the open and the write, so the
  // line goes into the file that is there now.
  const FileLock lock(path);
  if (lock.busy()) throwBusy(path);
  appendHeld(path, lines);
}

std::vector<std::string> appendChosenLines(
    const std::string& path, const std::function<std::vector<std::string>(const std::vector<std::string>&)>& choose) {
  const FileLock lock(path);
  if (lock.busy()) throwBusy(path);
  std::vector<std::string> existing;
  try {
    existing = readAllLines(path);
  } catch (const RuntimeError& error) {
    if (error.number() != error_number::kFileNotFound) throw;
  }
  std::vector<std::string> chosen = choose(existing);
  appendHeld(path, chosen);
  return chosen;
}

bool createWithLine(const std::string& path, std::string_view line) {
  const FileSizeSignalIgnored sizeLimitReported;
  const FileLock lock(path);
  // Through a dangling link the file to create is the link's target.
  const std::string target = resolveLinks(path);
  const int fd = openRetrying(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throwSystemError(errno, path);
  }
  std::string record(line);
  record += kLineEnd;
  try {
    writeAll(fd, record, path);
  } catch (const RuntimeError&) {
    ::close(fd);
    ::unlink(target.c_str());  // it was created here and holds nothing whole
    throw;
  }
  try {
    closeChecked(fd, path);
  } catch (const RuntimeError&) {
    ::unlink(target.c_str());
    throw;
  }
  return true;
}

void rewriteLines(const std::string& path, const std::vector<std::string>& lines) {
  replaceContent(path, [&lines](GatherWriter& out) { writeLines(out, lines); });
}

void rewriteLineList(const std::string& path, const LineList& lines) {
  replaceContent(path, [&lines](GatherWriter& out) { writeLines(out, lines); });
}

namespace {

// What the file holds now beyond `loaded`, when it begins with exactly the loaded bytes;
// nothing when it differs within them, is shorter, or is gone. The file is compared piece by
// piece as it is read, so only what was added is held a second time.
std::optional<std::string> bytesAfter(const std::string& path, std::string_view loaded) {
  int fd = -1;
  try {
    fd = detail::openForReading(path);
  } catch (const RuntimeError& failure) {
    if (failure.number() == error_number::kFileNotFound) return std::nullopt;
    throw;
  }
  const detail::ReadDescriptor file(fd);
  const auto chunk = std::make_unique_for_overwrite<char[]>(kCompareChunk);
  std::size_t compared = 0;
  std::string added;
  for (;;) {
    const ssize_t count = ::read(fd, chunk.get(), kCompareChunk);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      throwSystemError(errno, path);
    }
    std::string_view piece(chunk.get(), static_cast<std::size_t>(count));
    const std::size_t same = std::min(piece.size(), loaded.size() - compared);
    if (piece.substr(0, same) != loaded.substr(compared, same)) return std::nullopt;
    compared += same;
    added += piece.substr(same);
  }
  if (compared < loaded.size()) return std::nullopt;
  return added;
}

// The lines that were added after `loaded`, given the bytes now beyond it. An append to a file
// whose last line lacked its line end first ends that line (appendLine does), which is no
// change to it.
std::optional<std::vector<std::string>> appendedLines(std::string_view loaded, std::string_view added) {
  if (!loaded.empty() && loaded.back() != '\n' && !added.empty()) {
    if (added.starts_with(kLineEnd)) {
      added.remove_prefix(kLineEnd.size());
    } else if (added.starts_with('\n')) {
      added.remove_prefix(1);
    } else {
      return std::nullopt;  // the last line itself grew
    }
  }
  std::vector<std::string> lines;
  while (!added.empty()) {
    const std::size_t lineFeed = added.find('\n');
    std::string_view line = added.substr(0, lineFeed);
    if (lineFeed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    added.remove_prefix(lineFeed == std::string_view::npos ? added.size() : lineFeed + 1);
  }
  return lines;
}

}  // namespace

MergedRewrite rewriteLineListMerging(const std::string& path, const LineList& lines,
                                     const std::string& asidePath) {
  const std::string target = resolveLinks(path);
  MergedRewrite result;
  const auto setResultAside = [&](MergedRewrite::Aside why) {
    result.setAside = true;
    result.why = why;
    result.asidePath =
        setAsideWith(asidePath, lines.loadedMode(), [&lines](GatherWriter& out) { writeLines(out, lines); });
    return result;
  };
  // Held from the second look at the file until it has been replaced, so that no append can
  // fall between the two.
  // A lock file that is not the user's own guards nothing: the result goes aside, with why.
  std::optional<FileLock> lock;
  try {
    lock.emplace(target);
  } catch (const RuntimeError& refused) {
    result.failure = refused.what();
    return setResultAside(MergedRewrite::Aside::failed);
  }
  if (lock->busy()) return setResultAside(MergedRewrite::Aside::busy);
  std::optional<std::vector<std::string>> added;
  try {
    if (const auto after = bytesAfter(target, lines.loaded())) added = appendedLines(lines.loaded(), *after);
  } catch (const RuntimeError&) {
    // What stands at the name now cannot be read (no longer a regular file, say): it is not
    // what the walk started from.
  }
  if (!added) return setResultAside(MergedRewrite::Aside::changed);
  try {
    replaceContent(
        path,
        [&](GatherWriter& out) {
          writeLines(out, lines);
          writeLines(out, *added);
        },
        LockTaken::byCaller);
  } catch (const RuntimeError& failure) {
    result.failure = failure.what();
    try {
      return setResultAside(MergedRewrite::Aside::failed);
    } catch (const RuntimeError&) {
      throw failure;  // the set-aside failed as well: the first reason is the one to tell
    }
  }
  result.appendedLines = added->size();
  return result;
}

void requireReplaceable(const std::string& path) {
  const std::string target = resolveLinks(path);
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) {
    if (errno == ENOENT) throw RuntimeError(error_number::kFileNotFound, path);
    throwSystemError(errno, path);
  }
  if (S_ISDIR(status.st_mode)) throwSystemError(EISDIR, path);
  if (!S_ISREG(status.st_mode)) {
    throw RuntimeError(error_number::kPathFileAccessError,
                       path + " is " + detail::fileKindName(status.st_mode) + ", not a regular file");
  }
  // No write permission means the user made the file read-only; honour that even where
  // access() would let the superuser through.
  if ((status.st_mode & 0222) == 0) throwSystemError(EACCES, path);
  if (::access(target.c_str(), W_OK) != 0) throwSystemError(errno, path);
  const std::string folder = directoryOf(target);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    throw RuntimeError(error_number::kPermissionDenied,
                       "cannot replace " + path + ": the folder " + folder + " is not writable", errno);
  }
  if (status.st_nlink > 1) {
    throw RuntimeError(error_number::kPermissionDenied,
                       "cannot replace " + path + ": it has " + std::to_string(status.st_nlink) +
                           " names (hard links), and a new file would leave the others with the old content");
  }
  if (status.st_uid != ::geteuid() && ::geteuid() != 0) {
    throw RuntimeError(error_number::kPermissionDenied,
                       "cannot replace " + path + ": it belongs to another user, and a new file would be yours");
  }
}

std::string writeSetAside(const std::string& asidePath, const std::vector<std::string>& lines, unsigned mode) {
  return setAsideWith(asidePath, static_cast<mode_t>(mode & 07777),
                      [&lines](GatherWriter& out) { writeLines(out, lines); });
}

void backUpContent(std::string_view content, unsigned mode, const std::string& backupPath) {
  writeTemporary(backupPath, backupPath, static_cast<mode_t>(mode & 07777), nullptr,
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
    if (::fchmod(state_->temporary->fd(), status.st_mode & 07777) != 0) throwSystemError(errno, backupPath);
  }
  // The flush to disk, the longest part, goes on while the program does other things.
  finishing_ = std::async(std::launch::async, [state = state_.get()] {
    if (::fsync(state->temporary->fd()) != 0) throwSystemError(errno, state->backupPath);
    state->temporary->close(state->backupPath);
    state->temporary->renameTo(state->backupPath, state->backupPath);
    syncDirectory(directoryOf(state->backupPath));
  });
}

BackupInProgress::~BackupInProgress() {
  if (finishing_.valid()) finishing_.wait();
}

void BackupInProgress::finish() {
  if (!finishing_.valid()) return;
  try {
    finishing_.get();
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
  writeTemporary(backupPath, backupPath, status.st_mode & 07777, nullptr,
                 [&](GatherWriter& out) { copyRest(file.get(), out.fd(), status.st_size, path, backupPath); },
                 [&](TemporaryFile& temporary) {
                   temporary.renameTo(backupPath, backupPath);
                   syncDirectory(directoryOf(backupPath));
                 });
}

std::vector<std::string> readAllLines(const std::string& path) {
  TextFileReader reader(path);
  std::vector<std::string> lines;
  while (!reader.atEnd()) lines.push_back(reader.readLine());
  reader.close();
  return lines;
}

}  // namespace pel
