#include "core/files/file_lock.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
// else: whoever may only read the file cannot even open its lock.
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

// A lock file counts only when it is the user's own, the superuser's, or that of someone who
// may write the reminder file anyway (its owner, a member of its group when the group may
// write it, anyone when everyone may): anyone else who may create files in the folder (a
// shared or sticky one) could plant one first and hold it, and so keep the user from every
// write for as long as they liked.
bool trustedOwner(uid_t owner, const struct stat* file) {
  if (owner == ::geteuid() || owner == 0) return true;
  if (file == nullptr) return false;
  return owner == file->st_uid || (file->st_mode & S_IWOTH) != 0 ||
         ((file->st_mode & S_IWGRP) != 0 && memberOf(owner, file->st_gid));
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

}  // namespace

std::string hiddenFileBeside(const std::string& path, std::string_view suffix) {
  const std::string target = detail::resolveLinks(path);
  const std::string directory = detail::directoryOf(target);
  return (directory == "." && target.find('/') == std::string::npos ? "" : directory + "/") + "." +
         detail::baseNameOf(target) + std::string(suffix);
}

std::string lockFileFor(const std::string& path) { return hiddenFileBeside(path, ".lock"); }

FileLock::FileLock(const std::string& path, std::chrono::milliseconds wait) {
  const std::string target = detail::resolveLinks(path);
  const std::string lockPath = lockFileFor(target);
  struct stat file {};
  const bool exists = ::stat(target.c_str(), &file) == 0;
  const mode_t lockMode = exists ? lockModeFor(file.st_mode) : (S_IRUSR | S_IWUSR);
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    // Never through a link, and never blocking on something planted at the name.
    const int fd = openRetrying(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, lockMode);
    if (fd < 0) {
      // One the user may not even open is someone else's too; none at all leaves the
      // reminder file itself to lock.
      struct stat planted {};
      if (::lstat(lockPath.c_str(), &planted) == 0 && S_ISREG(planted.st_mode) &&
          !trustedOwner(planted.st_uid, exists ? &file : nullptr)) {
        throwForeignLock(lockPath, path, planted.st_uid);
      }
      lockTheFileItself(target, wait);
      return;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      lockTheFileItself(target, wait);
      return;
    }
    if (!trustedOwner(opened.st_uid, exists ? &file : nullptr)) {
      ::close(fd);
      throwForeignLock(lockPath, path, opened.st_uid);
    }
    // A lock file made while the reminder file was shared more widely is narrowed again.
    if (exists && opened.st_uid == ::geteuid() && (opened.st_mode & 0777) != lockMode) ::fchmod(fd, lockMode);
    if (settleOn(fd, opened, lockPath, ::lstat, wait)) return;
  }
  busy_ = true;
}

// Where no lock file can be made (a folder the user may not write, something else planted at
// its name), the reminder file itself is locked, and the lock counts only while the locked
// descriptor is still the file at the name. A missing file gives an unheld lock.
void FileLock::lockTheFileItself(const std::string& target, std::chrono::milliseconds wait) {
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    const int fd = openRetrying(target.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return;
    }
    if (settleOn(fd, opened, target, ::stat, wait)) return;
  }
  busy_ = true;
}

bool FileLock::settleOn(int fd, const struct stat& opened, const std::string& name,
                        int (*lookUp)(const char*, struct stat*), std::chrono::milliseconds wait) {
  const Locking locking = detail::lockDescriptor(fd, wait);
  if (locking == Locking::locked) {
    struct stat named {};
    if (lookUp(name.c_str(), &named) == 0 && sameFile(opened, named)) {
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
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace pel
