/*
 * File operations for a folder: creating it, listing its files by extension, reading or replacing
 * one file, removing files, and flushing the file system it is on. Failures to open, read or
 * remove are thrown with the path, while a folder already there or a file already gone counts as
 * success. Listing and clean-up take regular files alone and judge an entry itself, not what a
 * link points to.
 */
#include "core/sync/folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "core/errors/runtime_error.h"
#include "core/files/descriptors.h"
#include "core/files/whole_file.h"
#include "core/text/text.h"

namespace pel::sync_files {
void flushFileSystem(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throwSystemError(errno, folder);
  const int flushed = ::syncfs(fd);
  // close() may change errno, so the error of syncfs is kept first.
  const int error = errno;
  ::close(fd);
  if (flushed != 0) throwSystemError(error, folder);
}

void ensureFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0777) == 0) return;
  const int error = errno;
  struct stat status {};
  // stat follows links, so a link to a folder is accepted; a name taken by something else is
  // reported as ENOTDIR.
  if (error == EEXIST && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return;
  throwSystemError(error == EEXIST ? ENOTDIR : error, folder);
}

namespace {

std::vector<std::string> regularFilesEndingWith(const std::string& folder, std::string_view extension,
                                                bool hidden) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) throwSystemError(errno, folder);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    // A name that is the extension alone is skipped: for ".tmp" the file ".tmp" is no match, even
    // among hidden ones.
    if (name.starts_with('.') != hidden || !name.ends_with(extension) || name.size() == extension.size())
      continue;
    if (entry->d_type != DT_REG) {
      // Some file systems leave the type unknown in the listing; only then is lstat needed.
      if (entry->d_type != DT_UNKNOWN) continue;
      struct stat status {};
      const std::string path = folder + "/" + std::string(name);
      if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    }
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<std::string> filesEndingWith(const std::string& folder, std::string_view extension) {
  return regularFilesEndingWith(folder, extension, false);
}

std::vector<std::string> hiddenFilesEndingWith(const std::string& folder, std::string_view extension) {
  return regularFilesEndingWith(folder, extension, true);
}

std::string readWhole(const std::string& path) {
  // O_NONBLOCK: a FIFO planted under the name must not hold the sync forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // O_NOFOLLOW makes a link at the name fail with ELOOP, which is reported as EINVAL, as a FIFO is
  // below.
  if (fd < 0) throwSystemError(errno == ELOOP ? EINVAL : errno, path);
  const files::ReadDescriptor closer(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) throwSystemError(errno, path);
  if (!S_ISREG(status.st_mode)) throwSystemError(S_ISDIR(status.st_mode) ? EISDIR : EINVAL, path);
  std::string content;
  content.resize(static_cast<std::size_t>(status.st_size));
  std::size_t have = 0;
  for (;;) {
    // The size from fstat is a first guess, as the file may change meanwhile. Growing a full
    // buffer keeps the request above zero bytes, so a count of 0 means the end: 10 bytes are read,
    // the buffer becomes 4106, the next read gives 0, and the text is cut back to 10.
    if (have == content.size()) content.resize(content.size() + 4096);
    const ssize_t count = ::read(fd, content.data() + have, content.size() - have);
    if (count < 0) {
      if (errno == EINTR) continue;
      throwSystemError(errno, path);
    }
    if (count == 0) break;
    have += static_cast<std::size_t>(count);
  }
  content.resize(have);
  return content;
}

void writeAtomically(const std::string& path, std::string_view content,
                     const files::FileAttributes& attributes, files::Flush flush) {
  // The sync's files are its own: whatever stands at the name (a link included) is replaced.
  files::WholeFileWriter file(path, attributes, flush, files::AtName::nameItself);
  file.write(content);
  file.commit();
}

void removeIfThere(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throwSystemError(errno, path);
}

std::vector<std::string> removeLeftOvers(const std::string& folder,
                                         const std::function<bool(std::string_view)>& leftOver) {
  // Names are gathered and the listing closed before the first removal, so the folder does not
  // change under readdir by this function's own doing.
  std::vector<std::string> candidates;
  {
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing) throwSystemError(errno, folder);
    while (const dirent* entry = ::readdir(listing.get())) {
      if (leftOver(entry->d_name)) candidates.emplace_back(entry->d_name);
    }
  }
  std::vector<std::string> removed;
  for (const std::string& name : candidates) {
    const std::string path = folder + "/" + name;
    struct stat status {};
    // `leftOver` is also asked about "." and ".."; this check drops them, like other folders and
    // links.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    removeIfThere(path);
    removed.push_back(name);
  }
  return removed;
}

}  // namespace pel::sync_files
