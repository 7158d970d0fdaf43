#include "core/files/file_lock.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/detail.h"
#include "core/files/text_file.h"

namespace pel {
namespace {

using detail::Locking;
using detail::openRetrying;

// A lock file that vanished or was replaced while this one waited keeps no one out; the lock
// is taken again on the file now at the name.
constexpr int kLockAttempts = 20;

bool sameFile(const struct stat& open, const struct stat& named) {
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Read and write for each class of users that may write the reminder file, and for no one
// else: whoever may only read the file cannot even open its lock (an flock needs no more than
// a descriptor, so a reader who could open it could hold every writer up).
mode_t lockModeFor(mode_t fileMode) {
  mode_t mode = S_IRUSR | S_IWUSR;
  if ((fileMode & S_IWGRP) != 0) mode |= S_IRGRP | S_IWGRP;
  if ((fileMode & S_IWOTH) != 0) mode |= S_IROTH | S_IWOTH;
  return mode;
}

// The account of `uid`, when it has one: its name and its own group.
bool accountOf(uid_t uid, std::vector<char>& buffer, struct passwd& entry) {
  buffer.resize(16384);
  struct passwd* found = nullptr;
  return ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

bool memberOf(uid_t uid, gid_t group) {
  std::vector<char> buffer;
  struct passwd entry {};
  if (!accountOf(uid, buffer, entry)) return false;
  if (entry.pw_gid == group) return true;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) return false;
  }
  groups.resize(static_cast<std::size_t>(count));
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The ACL on the descriptor `fd`, as the system stores it; nothing for none.
std::optional<std::string> aclOf(int fd) {
  char value[4096];
  const ssize_t size = ::fgetxattr(fd, kAccessAcl, value, sizeof value);
  if (size <= 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(size));
}

// The lock file's ACL for a reminder file with an ACL: each of its entries (the owner, named
// users and groups, the file's group, the mask, the others) may read and write the lock when it
// may write the file, and may not open it at all otherwise. Nothing for a file without an ACL.
// The stored form: a 4-byte version, then entries of a 2-byte tag, 2-byte permissions and a
// 4-byte id, all little-endian.
std::optional<std::string> lockAclFor(const std::string& target) {
  char value[4096];
  const ssize_t size = ::lgetxattr(target.c_str(), kAccessAcl, value, sizeof value);
  constexpr std::size_t kHeader = 4;
  constexpr std::size_t kEntry = 8;
  if (size <= 0 || static_cast<std::size_t>(size) < kHeader ||
      (static_cast<std::size_t>(size) - kHeader) % kEntry != 0)
    return std::nullopt;
  std::string acl(value, static_cast<std::size_t>(size));
  constexpr unsigned char kRead = 4;
  constexpr unsigned char kWrite = 2;
  for (std::size_t at = kHeader; at < acl.size(); at += kEntry) {
    // The permissions' low byte holds read, write and execute.
    const auto permissions = static_cast<unsigned char>(acl[at + 2]);
    acl[at + 2] = static_cast<char>((permissions & kWrite) != 0 ? (kRead | kWrite) : 0);
    acl[at + 3] = 0;
  }
  return acl;
}

// Whether the lock's ACL (lockAclFor) lets `uid` open the lock: a named entry for the user, or
// for one of the user's groups, that may write, under a mask that lets it.
bool aclLetsWrite(const std::string& acl, uid_t uid) {
  constexpr unsigned kUser = 0x02;
  constexpr unsigned kGroup = 0x08;
  constexpr unsigned kMask = 0x10;
  bool entry = false;
  bool mask = true;
  for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
    const auto byte = [&acl, at](std::size_t i) {
      return static_cast<unsigned>(static_cast<unsigned char>(acl[at + i]));
    };
    const unsigned tag = byte(0) | (byte(1) << 8);
    const bool writes = (byte(2) & 2U) != 0;
    const auto id = static_cast<uid_t>(byte(4) | (byte(5) << 8) | (byte(6) << 16) | (byte(7) << 24));
    if (tag == kMask) mask = writes;
    if (writes && ((tag == kUser && id == uid) || (tag == kGroup && memberOf(uid, static_cast<gid_t>(id)))))
      entry = true;
  }
  return entry && mask;
}

// A lock file counts only when it is the user's own, the superuser's, or that of someone who
// may write the reminder file anyway (its owner, a member of its group when the group may
// write it, anyone when everyone may): anyone else who may create files in the folder (a
// shared or sticky one) could plant one first and hold it, and so keep the user from every
// write for as long as they liked.
bool trustedOwner(uid_t owner, const struct stat* file, const std::optional<std::string>& lockAcl) {
  if (owner == ::geteuid() || owner == 0) return true;
  if (file == nullptr) return false;
  return owner == file->st_uid || (file->st_mode & S_IWOTH) != 0 ||
         ((file->st_mode & S_IWGRP) != 0 && memberOf(owner, file->st_gid)) ||
         (lockAcl && aclLetsWrite(*lockAcl, owner));
}

std::string userName(uid_t uid) {
  std::vector<char> buffer;
  struct passwd entry {};
  if (accountOf(uid, buffer, entry)) return "user " + std::string(entry.pw_name);
  return "user id " + std::to_string(uid);
}

[[noreturn]] void throwForeignLock(const std::string& lockPath, const std::string& path, uid_t owner) {
  const std::string who = userName(owner);
  throw RuntimeError(
      error_number::kPathFileAccessError,
      "the lock file " + lockPath + " belongs to " + who + ", not to you; nothing was written. Have " + who +
          " or the administrator remove it, or keep " + path + " in a folder only you can write");
}

[[noreturn]] void throwUnusableLock(const std::string& lockPath, const std::string& path, int error) {
  throw RuntimeError(error_number::kPathFileAccessError,
                     "cannot take the lock file " + lockPath + " for " + path + ", so nothing was written",
                     error);
}

// The lock file as those who may write the reminder file need it: the reminder file's group
// (and, made by the superuser, its owner), open to exactly those who may write the file. A
// lock file of the user's own (or any, for the superuser) that was made otherwise (before the
// file's group or mode changed, or by the superuser's earlier write) is put right. The owner
// cannot give the file to another group than one of their own: the group's writers are then
// refused with the reason, which is better than a lock they cannot share.
void shapeLock(int fd, const struct stat& opened, const struct stat& file,
               const std::optional<std::string>& acl) {
  const uid_t me = ::geteuid();
  if (opened.st_uid != me && me != 0) return;
  const uid_t owner = me == 0 ? file.st_uid : static_cast<uid_t>(-1);
  mode_t mode = lockModeFor(file.st_mode);
  gid_t group = opened.st_gid;
  if ((owner != static_cast<uid_t>(-1) && opened.st_uid != owner) || group != file.st_gid) {
    struct stat now {};
    if (::fchown(fd, owner, file.st_gid) == 0 && ::fstat(fd, &now) == 0) group = now.st_gid;
    // Never group rights for a group that is not the file's.
    if (group != file.st_gid) mode &= ~static_cast<mode_t>(S_IRWXG);
  }
  // Those the file's ACL lets write it may open the lock too, and no one it lets only read; the
  // ACL gives the lock its permission bits as well.
  if (acl) {
    std::string wanted = *acl;
    if (group != file.st_gid) {
      // A lock of another group than the file's: that group gets nothing.
      constexpr unsigned char kGroupObject = 0x04;
      for (std::size_t at = 4; at + 8 <= wanted.size(); at += 8) {
        if (static_cast<unsigned char>(wanted[at]) == kGroupObject && wanted[at + 1] == 0) wanted[at + 2] = 0;
      }
    }
    if (aclOf(fd) != wanted) {
      [[maybe_unused]] const int given = ::fsetxattr(fd, kAccessAcl, wanted.data(), wanted.size(), 0);
    }
    return;
  }
  if (aclOf(fd)) [[maybe_unused]]
    const int removed = ::fremovexattr(fd, kAccessAcl);
  if ((opened.st_mode & 07777) != mode || group != opened.st_gid) ::fchmod(fd, mode);
}

// A new lock file that appears at its name already shaped: made unnamed in the folder, given
// its owner, group and mode, then linked in, so that another writer of the group never meets
// it still closed to them. 0 once it is there (to be opened by its name like any other), -1
// with errno when it could not be made; EEXIST when another writer made it first.
int createShapedLock(const std::string& lockPath, const struct stat* file, mode_t mode,
                     const std::optional<std::string>& acl) {
  const auto shaped = [file, &acl](int fd) {
    struct stat made {};
    if (fd >= 0 && file != nullptr && ::fstat(fd, &made) == 0) shapeLock(fd, made, *file, acl);
    return fd;
  };
  const int fd = shaped(openRetrying(detail::directoryOf(lockPath).c_str(), O_TMPFILE | O_RDWR, mode));
  if (fd >= 0) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const int linked = ::linkat(AT_FDCWD, self, AT_FDCWD, lockPath.c_str(), AT_SYMLINK_FOLLOW);
    const int error = errno;
    ::close(fd);
    errno = error;
    if (linked == 0 || error == EEXIST) return linked;
  }
  // A file system without unnamed files, or no /proc to link one in by: made by its name and
  // shaped at once. Its failure, if it fails too, is the reason to tell.
  const int named =
      shaped(openRetrying(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, mode));
  if (named < 0) return -1;
  ::close(named);
  return 0;
}

}  // namespace

std::string hiddenFileBeside(const std::string& path, std::string_view suffix) {
  const std::string target = detail::resolveLinks(path);
  const std::string directory = detail::directoryOf(target);
  return (directory == "." && target.find('/') == std::string::npos ? "" : directory + "/") + "." +
         detail::baseNameOf(target) + std::string(suffix);
}

std::string lockFileFor(const std::string& path) { return hiddenFileBeside(path, ".lock"); }

FileLock::FileLock(const std::string& path, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const std::string target = detail::resolveLinks(path);
  const std::string lockPath = lockFileFor(target);
  struct stat file {};
  const bool exists = ::stat(target.c_str(), &file) == 0;
  const mode_t lockMode = exists ? lockModeFor(file.st_mode) : (S_IRUSR | S_IWUSR);
  const std::optional<std::string> lockAcl = exists ? lockAclFor(target) : std::nullopt;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    // Never through a link, and never blocking on something planted at the name.
    int fd = openRetrying(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
      // Made, or made by another writer meanwhile: either way taken by its name.
      if (createShapedLock(lockPath, exists ? &file : nullptr, lockMode, lockAcl) == 0 || errno == EEXIST)
        continue;
    }
    if (fd < 0) {
      const int error = errno;
      // One the user may not even open is someone else's, unless its owner may write the file.
      struct stat planted {};
      if (::lstat(lockPath.c_str(), &planted) == 0 && S_ISREG(planted.st_mode) &&
          !trustedOwner(planted.st_uid, exists ? &file : nullptr, lockAcl)) {
        throwForeignLock(lockPath, path, planted.st_uid);
      }
      // Never the writer alone: another writer that could take the lock would not be kept out.
      throwUnusableLock(lockPath, path, error);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      const int error = errno;
      ::close(fd);
      throwUnusableLock(lockPath, path, S_ISREG(opened.st_mode) ? error : EINVAL);
    }
    if (!trustedOwner(opened.st_uid, exists ? &file : nullptr, lockAcl)) {
      ::close(fd);
      throwForeignLock(lockPath, path, opened.st_uid);
    }
    if (exists) shapeLock(fd, opened, file, lockAcl);
    if (settleOn(fd, opened, lockPath, wait, lockPath, path)) {
      if (held_ && exists && file.st_nlink > 1) holdTheFileItself(target, path, deadline);
      return;
    }
  }
  busy_ = true;
}

// A file with several names has a lock file beside each name; the writers through each name
// share the file itself as well, locked by descriptor while it is still the file at `target`.
// Only such a file is locked itself: whoever may read a file could hold a lock on it.
void FileLock::holdTheFileItself(const std::string& target, const std::string& path,
                                 std::chrono::steady_clock::time_point deadline) {
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    int fd = openRetrying(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == EACCES) fd = openRetrying(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT) return;  // gone meanwhile: its lock file alone is the lock
      throwUnusableLock(target, path, errno);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return;  // no file to write: the writer's own open refuses it
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const Locking locking = detail::lockDescriptor(fd, std::max(left, std::chrono::milliseconds(0)));
    if (locking == Locking::unsupported) {
      const int error = errno;
      ::close(fd);
      throwUnusableLock(target, path, error);
    }
    if (locking == Locking::busy) {
      ::close(fd);
      ::close(fd_);
      fd_ = -1;
      held_ = false;
      busy_ = true;
      return;
    }
    struct stat named {};
    if (::lstat(target.c_str(), &named) == 0 && sameFile(opened, named)) {
      fileFd_ = fd;
      return;
    }
    ::close(fd);  // another file took the name meanwhile: that one is locked instead
  }
}

bool FileLock::settleOn(int fd, const struct stat& opened, const std::string& name,
                        std::chrono::milliseconds wait, const std::string& lockPath,
                        const std::string& path) {
  const Locking locking = detail::lockDescriptor(fd, wait);
  if (locking == Locking::unsupported) {
    const int error = errno;
    ::close(fd);
    // A file system without locks keeps no writer out of another's way.
    throwUnusableLock(lockPath, path, error);
  }
  if (locking == Locking::locked) {
    struct stat named {};
    if (::lstat(name.c_str(), &named) == 0 && sameFile(opened, named)) {
      fd_ = fd;
      held_ = true;
      return true;
    }
  }
  ::close(fd);
  busy_ = locking == Locking::busy;
  return locking != Locking::locked;
}

FileLock::~FileLock() {
  // Closing releases the locks.
  if (fileFd_ >= 0) ::close(fileFd_);
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace pel
