#include "core/files/file_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/detail.h"

namespace pel::files {
namespace {

constexpr std::string_view kAccessAcl = "system.posix_acl_access";
// Only a folder has a default ACL; a file never takes one.
constexpr std::string_view kDefaultAcl = "system.posix_acl_default";

// The names in a list of extended attributes' names, each ended by a zero byte.
std::vector<std::string> namesIn(const std::vector<char>& list) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    const std::string name(list.data() + at);
    at += name.size() + 1;
    if (!name.empty() && name != kDefaultAcl) names.push_back(name);
  }
  return names;
}

// Reads a list or a value whose size may change between asking and reading: asked again then.
template <typename Read>
bool readSized(std::vector<char>& buffer, const Read& read) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) return false;
    buffer.resize(static_cast<std::size_t>(size));
    if (size == 0) return true;
    const ssize_t got = read(buffer.data(), buffer.size());
    if (got >= 0) {
      buffer.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

std::vector<std::string> extendedNamesOf(int fd) {
  std::vector<char> list;
  if (!readSized(list, [fd](char* into, std::size_t size) { return ::flistxattr(fd, into, size); }))
    return {};
  return namesIn(list);
}

bool isAcl(const std::string& name) { return name == kAccessAcl; }

}  // namespace

mode_t creationMode() {
  // umask can only be read by setting it; put it straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

FileAttributes newFileAttributes(mode_t mode) {
  FileAttributes attributes;
  attributes.mode = mode & 07777;
  return attributes;
}

FileAttributes attributesOf(int fd, const std::string& path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) throwSystemError(errno, path);
  FileAttributes attributes;
  attributes.fromFile = true;
  attributes.owner = status.st_uid;
  attributes.group = status.st_gid;
  attributes.mode = status.st_mode & 07777;
  // A file system without extended attributes has none to keep.
  for (const std::string& name : extendedNamesOf(fd)) {
    std::vector<char> value;
    if (readSized(value, [fd, &name](char* into, std::size_t size) {
          return ::fgetxattr(fd, name.c_str(), into, size);
        })) {
      attributes.extended.emplace_back(name, std::string(value.begin(), value.end()));
    } else if (isAcl(name) && errno != ENODATA) {
      // Without its ACL the copy would open to those the ACL shut out.
      throwSystemError(errno, path);
    }
  }
  return attributes;
}

FileAttributes attributesOfFile(const std::string& path) {
  int fd = detail::openRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  // A file the user may write but not read is still looked at: without reading it.
  if (fd < 0 && errno == EACCES) fd = detail::openRetrying(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) throwSystemError(errno, path);
  const ReadDescriptor file(fd);
  return attributesOf(fd, path);
}

FileAttributes copyAttributesOf(int sourceFd, const std::string& sourcePath) {
  FileAttributes attributes = attributesOf(sourceFd, sourcePath);
  // The copy stays the writer's own: only the superuser would give it away, and it does not.
  attributes.owner = ::geteuid();
  attributes.mode &= creationMode();
  std::erase_if(attributes.extended, [](const auto& attribute) { return !isAcl(attribute.first); });
  return attributes;
}

FileAttributes copyAttributesOfFile(const std::string& sourcePath, mode_t ifMissing) {
  const int fd = detail::openRetrying(sourcePath.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return newFileAttributes(ifMissing & creationMode());
    throwSystemError(errno, sourcePath);
  }
  const ReadDescriptor source(fd);
  return copyAttributesOf(fd, sourcePath);
}

FileAttributes narrowedTo(FileAttributes attributes, mode_t mode) {
  attributes.mode &= mode & 07777;
  return attributes;
}

void giveAttributes(int fd, const FileAttributes& attributes, const std::string& nameForErrors) {
  mode_t mode = attributes.mode & 07777;
  if (attributes.fromFile) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) throwSystemError(errno, nameForErrors);
    // The superuser keeps the owner and the group; a user can give the file only a group of
    // their own (a plain user cannot give files away at all). A new file that has them already
    // (the usual one) needs neither asking.
    if (now.st_uid != attributes.owner || now.st_gid != attributes.group) {
      const uid_t owner = ::geteuid() == 0 ? attributes.owner : static_cast<uid_t>(-1);
      if ((owner != static_cast<uid_t>(-1) && now.st_uid != owner) || now.st_gid != attributes.group) {
        if (::fchown(fd, owner, attributes.group) != 0 || ::fstat(fd, &now) != 0)
          now.st_gid = static_cast<gid_t>(-1);
      }
    }
    // A group's rights go to that group alone, never to another that the new file has.
    if (now.st_gid != attributes.group) mode &= ~static_cast<mode_t>(S_IRWXG | S_ISGID);
    for (const std::string& name : extendedNamesOf(fd)) {
      const bool kept = std::any_of(attributes.extended.begin(), attributes.extended.end(),
                                    [&name](const auto& attribute) { return attribute.first == name; });
      // What the folder handed on (its default ACL) that the source does not have goes.
      if (!kept && ::fremovexattr(fd, name.c_str()) != 0 && isAcl(name) && errno != ENODATA) {
        throwSystemError(errno, nameForErrors);
      }
    }
    for (const auto& [name, value] : attributes.extended) {
      if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0) continue;
      // Others (a security label the system gives by itself, say) are kept where they can be.
      if (isAcl(name)) throwSystemError(errno, nameForErrors);
    }
  }
  if (::fchmod(fd, mode) != 0) throwSystemError(errno, nameForErrors);
}

}  // namespace pel::files
