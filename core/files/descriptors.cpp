/*
 * Opens, identifies, locks and writes files through raw POSIX calls. A file opened for reading is
 * checked by its descriptor after the open, so the check applies to the file that was reached and
 * not to a name that may since point elsewhere. A link is turned into its target's path in the
 * same way, by asking the kernel what the descriptor stands on. Calls share no state of their own,
 * but errno must be read or saved before another system call can change it.
 */
#include "core/files/descriptors.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "core/errors/runtime_error.h"
#include "core/files/detail.h"

namespace pel::files {

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/tolva" the slash is at 0 and the substr below would give an empty string, so the root is
  // returned by itself.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

ReadDescriptor::~ReadDescriptor() { ::close(fd_); }

namespace {
// Inode numbers are unique only within one device, so both fields must match.
bool sameIdentity(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}
}  // namespace

bool sameFile(const std::string& one, const std::string& other) {
  struct stat first {
  }, second{};
  // stat follows links, so a link and its target compare equal. If either path cannot be examined,
  // the comparison falls to the names.
  if (::stat(one.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0)
    return sameIdentity(first, second);
  // Where each would be: the folders through their links, then the names.
  const auto placeOf = [](const std::string& path, std::error_code& failed) {
    // Made absolute first, because weakly_canonical can leave a relative path relative when none
    // of it exists; "tolva" and its full path would then differ.
    const std::filesystem::path whole = std::filesystem::absolute(path, failed);
    return failed ? whole : std::filesystem::weakly_canonical(whole, failed);
  };
  std::error_code oneFailed, otherFailed;
  const std::filesystem::path onePlace = placeOf(one, oneFailed);
  const std::filesystem::path otherPlace = placeOf(other, otherFailed);
  return !oneFailed && !otherFailed && onePlace == otherPlace;
}

bool isOpenOn(int fd, const std::string& path) {
  struct stat open {
  }, named{};
  // False once another file has been renamed over the path: the descriptor keeps the old inode
  // while the name leads to the new one.
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && sameIdentity(open, named);
}

void writeAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    const ssize_t count = ::write(fd, data.data(), data.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      throwSystemError(errno, path);
    }
    // A zero count for a non-empty request makes no progress and would loop forever, so it is
    // raised as a full disk.
    if (count == 0) throwSystemError(ENOSPC, path);
    data.remove_prefix(static_cast<std::size_t>(count));
  }
}

std::string fileKindName(unsigned mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

}  // namespace pel::files

namespace pel::detail {

int openRetrying(const char* path, int flags, mode_t mode) {
  int fd = -1;
  do {
    // Close-on-exec is set in the open itself, leaving no moment when a program started by another
    // thread could inherit the descriptor.
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Takes over the descriptor on failure: each throw closes it first, so the caller must not close
// it again. On success it stays open.
void requireRegularFile(int fd, const std::string& path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    throwSystemError(error, path);
  }
  if (S_ISDIR(status.st_mode)) {
    ::close(fd);
    throwSystemError(EISDIR, path);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    const std::string kind = fileKindName(status.st_mode);
    // "a socket" becomes "a socket, not a regular file"; the fallback name already says "not a
    // regular file" and is left as it is.
    throw RuntimeError(error_number::kPathFileAccessError,
                       path + " is " + (kind.starts_with("a") ? kind + ", not a regular file" : kind));
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}


// Polls, since flock itself has no timeout. The steady clock keeps the wait unaffected by changes
// to the system time, and a wait of 0 still makes one attempt before giving busy.
Locking lockDescriptor(int fd, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Locking::locked;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return Locking::unsupported;
    if (std::chrono::steady_clock::now() >= deadline) return Locking::busy;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::string resolveLinks(const std::string& path) { return files::realFileOf(path); }

}  // namespace pel::detail

namespace pel::files {

std::string realFileOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    // A free name is returned unchanged, so a caller can go on to create the file there.
    if (errno == ENOENT) return path;
    throwSystemError(errno, path);
  }
  if (!S_ISLNK(status.st_mode)) return path;
  // The kernel follows the link, with the protections it applies to links (a link in a sticky
  // folder that belongs to someone else is not followed); the file it reached is then named by
  // the place the kernel gives for the descriptor.
  const int fd = detail::openRetrying(path.c_str(), O_PATH);
  if (fd < 0) {
    const int error = errno;
    if (error != ENOENT) throwSystemError(error, path);
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    throw RuntimeError(error_number::kPathFileAccessError,
                       path + " is a symbolic link to " + target +
                           ", which does not exist; nothing is created through a link",
                       ENOENT);
  }
  const ReadDescriptor reached(fd);
  std::string place(4096, '\0');
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(self.c_str(), place.data(), place.size());
  // readlink cuts a long result without an error, so a completely filled buffer counts as too
  // long. A descriptor without a path gives text that does not begin with a slash.
  if (length <= 0 || static_cast<std::size_t>(length) >= place.size() || place[0] != '/') {
    throwSystemError(length < 0 ? errno : ENAMETOOLONG, path);
  }
  place.resize(static_cast<std::size_t>(length));
  return place;
}

int openForReading(const std::string& path) {
  const int fd = detail::openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) throw RuntimeError(error_number::kFileNotFound, path);
    throwSystemError(errno, path);
  }
  // No cleanup is needed here if this throws, as the descriptor is already closed by then.
  detail::requireRegularFile(fd, path);
  return fd;
}

}  // namespace pel::files
