#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"

namespace pel {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
// Enough for any sane chain of links, and a stop for a loop of them.
constexpr int kMaxLinkDepth = 40;

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd = -1;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

enum class Locking { locked, busy, unsupported };

// Waits at most `wait` for an exclusive lock. A file system that cannot lock at all gives
// `unsupported`, and the callers go on without the lock rather than lose what the user typed;
// `busy` means another program still holds it.
Locking lockDescriptor(int fd, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Locking::locked;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return Locking::unsupported;
    if (std::chrono::steady_clock::now() >= deadline) return Locking::busy;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

[[noreturn]] void throwBusy(const std::string& path) {
  throw RuntimeError(error_number::kPathFileAccessError,
                     path + " is being rewritten by another program; try again in a moment", EWOULDBLOCK);
}

// For the life of a write: a file size limit (ulimit -f) then fails the write with EFBIG, which
// is reported, instead of sending SIGXFSZ, whose default action ends the program with a
// temporary file or half a line left behind. A disposition the program chose itself stays.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    restore_ = ::sigaction(SIGXFSZ, &ignore, &previous_) == 0;
    if (restore_ && previous_.sa_handler != SIG_DFL) {
      ::sigaction(SIGXFSZ, &previous_, nullptr);
      restore_ = false;
    }
  }
  ~FileSizeSignalIgnored() {
    if (restore_) ::sigaction(SIGXFSZ, &previous_, nullptr);
  }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
  bool restore_ = false;
};

// Writes everything or raises the system's reason; a short write is followed by another
// write, which then reports why the first one stopped.
void writeAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    const ssize_t count = ::write(fd, data.data(), data.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      throwSystemError(errno, path);
    }
    if (count == 0) throwSystemError(ENOSPC, path);
    data.remove_prefix(static_cast<std::size_t>(count));
  }
}

void closeChecked(int fd, const std::string& path) {
  // After a failed close the descriptor is gone on Linux, so it is never closed twice.
  if (::close(fd) != 0 && errno != EINTR) throwSystemError(errno, path);
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the file they finally name (which need not exist yet), so a
// replacement lands on the link's target and the link itself stays.
std::string resolveLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      if (errno == ENOENT) return current;
      throwSystemError(errno, path);
    }
    if (!S_ISLNK(status.st_mode)) return current;
    std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 256) + 1, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) throwSystemError(errno, path);
    target.resize(static_cast<std::size_t>(length));
    if (target.starts_with('/') || current.find('/') == std::string::npos) {
      current = target;
    } else {
      // A relative link is relative to the directory that holds it.
      std::string resolved = directoryOf(current);
      resolved += '/';
      resolved += target;
      current = std::move(resolved);
    }
  }
  throwSystemError(ELOOP, path);
}

bool sameFile(int fd, const std::string& path) {
  struct stat open {};
  struct stat named {};
  if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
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
    fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) throwSystemError(errno, nameForErrors);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_) ::unlink(name_.c_str());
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
    if (::rename(name_.c_str(), target.c_str()) != 0) throwSystemError(errno, nameForErrors);
    renamed_ = true;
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

// Gathers what a rewrite writes into large writes: short pieces are collected in a block, and
// a piece at least a block long goes out as it is, without a copy.
class BlockWriter {
 public:
  BlockWriter(int fd, const std::string& path) : fd_(fd), path_(path) { block_.reserve(kBlockSize); }

  void add(std::string_view piece) {
    if (block_.size() + piece.size() > kBlockSize) flush();
    if (piece.size() >= kBlockSize) {
      writeAll(fd_, piece, path_);
    } else {
      block_ += piece;
    }
  }
  void addLine(std::string_view line) {
    add(line);
    add(kLineEnd);
  }
  void flush() {
    writeAll(fd_, block_, path_);
    block_.clear();
  }

 private:
  int fd_;
  const std::string& path_;
  std::string block_;
};

void writeLines(BlockWriter& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out.addLine(line);
}

// Unchanged lines that already end with CR LF are written exactly as they were read, so a run
// of them goes out as one piece of the loaded block.
void writeLines(BlockWriter& out, const LineList& lines) {
  const std::string_view loaded = lines.loaded();
  const auto& changes = lines.changes();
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

// Replaces the file's content with what `write` writes, atomically: a temporary file beside
// it, flushed to disk, renamed over it, keeping its permissions.
template <typename Write>
void replaceContent(const std::string& path, const Write& write, LockTaken lockTaken = LockTaken::here) {
  const FileSizeSignalIgnored sizeLimitReported;
  const std::string target = resolveLinks(path);

  struct stat original {};
  bool exists = true;
  if (::stat(target.c_str(), &original) != 0) {
    if (errno != ENOENT) throwSystemError(errno, path);
    exists = false;
  }
  mode_t mode = 0;
  if (exists) {
    if (!S_ISREG(original.st_mode)) throwSystemError(S_ISDIR(original.st_mode) ? EISDIR : EINVAL, path);
    // No write permission means the user made the file read-only; honour that even where
    // access() would let the superuser through.
    if ((original.st_mode & 0222) == 0) throwSystemError(EACCES, path);
    if (::access(target.c_str(), W_OK) != 0) throwSystemError(errno, path);
    mode = original.st_mode & 07777;
  } else {
    mode = creationMode();
  }

  std::optional<FileLock> lock;
  if (lockTaken == LockTaken::here) lock.emplace(target);
  TemporaryFile temporary(target, path);
  BlockWriter out(temporary.fd(), path);
  write(out);
  out.flush();
  if (::fsync(temporary.fd()) != 0) throwSystemError(errno, path);
  if (exists) {
    // Keep the owner and group where allowed (the superuser editing someone's file); a plain
    // user cannot give files away, and the file is still theirs then. Before the mode, since
    // a change of owner clears set-id bits.
    [[maybe_unused]] const int chowned = ::fchown(temporary.fd(), original.st_uid, original.st_gid);
  }
  if (::fchmod(temporary.fd(), mode) != 0) throwSystemError(errno, path);
  temporary.close(path);
  temporary.renameTo(target, path);
  syncDirectory(directoryOf(target));
}

}  // namespace

FileLock::FileLock(const std::string& path, std::chrono::milliseconds wait) {
  fd_ = openRetrying(path.c_str(), O_RDONLY);
  if (fd_ < 0) {
    if (errno == ENOENT) return;
    throwSystemError(errno, path);
  }
  const Locking locking = lockDescriptor(fd_, wait);
  held_ = locking == Locking::locked;
  busy_ = locking == Locking::busy;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

void appendLine(const std::string& path, std::string_view line) {
  const FileSizeSignalIgnored sizeLimitReported;
  std::string record(line);
  record += kLineEnd;

  int fd = -1;
  // A rewrite by another program may replace the file while this one waits for the lock;
  // the line must then go into the new file, not the one that was replaced.
  for (int attempt = 0;; ++attempt) {
    // Reading is only for a look at the last byte; a write-only file is still appended to.
    fd = openRetrying(path.c_str(), O_RDWR | O_APPEND | O_CREAT, 0666);
    if (fd < 0 && errno == EACCES) fd = openRetrying(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd < 0) throwSystemError(errno, path);
    const Locking locking = lockDescriptor(fd, FileLock::kDefaultWait);
    if (locking == Locking::busy) {
      ::close(fd);
      throwBusy(path);
    }
    if (locking == Locking::unsupported || sameFile(fd, path) || attempt == 3) break;
    ::close(fd);
  }

  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    const int error = errno;
    ::close(fd);
    throwSystemError(error, path);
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
    // Take back whatever part of the line got in, so the file ends with a whole line.
    [[maybe_unused]] const int truncated = ::ftruncate(fd, before.st_size);
    ::close(fd);
    throw;
  }
  closeChecked(fd, path);
}

bool createWithLine(const std::string& path, std::string_view line) {
  const FileSizeSignalIgnored sizeLimitReported;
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
  replaceContent(path, [&lines](BlockWriter& out) { writeLines(out, lines); });
}

void rewriteLineList(const std::string& path, const LineList& lines) {
  replaceContent(path, [&lines](BlockWriter& out) { writeLines(out, lines); });
}

namespace {

// The whole file as it is now; false when it is gone.
bool readWhole(const std::string& path, std::string& content) {
  const int fd = openRetrying(path.c_str(), O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throwSystemError(errno, path);
  }
  content.clear();
  char chunk[kBlockSize];
  for (;;) {
    const ssize_t count = ::read(fd, chunk, sizeof chunk);
    if (count > 0) {
      content.append(chunk, static_cast<std::size_t>(count));
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      const int error = errno;
      ::close(fd);
      throwSystemError(error, path);
    }
  }
  ::close(fd);
  return true;
}

// The lines that `now` holds beyond `loaded`, when `now` is `loaded` with lines added at its
// end and nothing else changed. An append to a file whose last line lacked its line end first
// ends that line (appendLine does), which is no change to it.
std::optional<std::vector<std::string>> appendedLines(std::string_view loaded, std::string_view now) {
  if (!now.starts_with(loaded)) return std::nullopt;
  std::string_view added = now.substr(loaded.size());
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
  // Held from the second look at the file until it has been replaced, so that no append can
  // fall between the two.
  const FileLock lock(target);
  if (lock.busy()) throwBusy(path);
  MergedRewrite result;
  std::string now;
  std::optional<std::vector<std::string>> added;
  if (readWhole(target, now)) added = appendedLines(lines.loaded(), now);
  if (!added) {
    result.setAside = true;
    replaceContent(asidePath, [&lines](BlockWriter& out) { writeLines(out, lines); });
    return result;
  }
  result.appendedLines = added->size();
  replaceContent(
      path,
      [&](BlockWriter& out) {
        writeLines(out, lines);
        writeLines(out, *added);
      },
      LockTaken::byCaller);
  return result;
}

std::vector<std::string> readAllLines(const std::string& path) {
  TextFileReader reader(path);
  std::vector<std::string> lines;
  while (!reader.atEnd()) lines.push_back(reader.readLine());
  reader.close();
  return lines;
}

}  // namespace pel
