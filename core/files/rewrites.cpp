// Replacing a reminder file's content whole: plain rewrites, the merging rewrite that keeps what
// another writer added meanwhile, the check before a replacement, and set-aside copies.
#include "core/files/rewrites.h"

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

#include "core/errors/runtime_error.h"
#include "core/files/detail.h"
#include "core/files/text_file.h"
#include "core/files/whole_file_writes.h"

namespace pel {

using namespace detail;
using files::writeAll;

void rewriteLines(const std::string& path, const std::vector<std::string>& lines) {
  replaceContent(path, [&lines](GatherWriter& out) { writeLines(out, lines); });
}

void rewriteLinesHeld(const std::string& path, const std::vector<std::string>& lines,
                      const std::string& companionOf) {
  // A new one is made like its file: owner (for the superuser), group, read and write bits
  // and ACL; where that file is gone, for its writer alone.
  FileAttributes ifNew = newFileAttributes(0600);
  try {
    ifNew = narrowedTo(attributesOfFile(resolveLinks(companionOf)), 0666);
  } catch (const RuntimeError& failure) {
    if (failure.systemError() != ENOENT) throw;
  }
  replaceContent(
      path, [&lines](GatherWriter& out) { writeLines(out, lines); }, LockTaken::byCaller, ifNew);
}

void rewriteLineList(const std::string& path, const LineList& lines) {
  replaceContent(path, [&lines](GatherWriter& out) { writeLines(out, lines); });
}

namespace {

// The file at `path` open for reading, or nothing when it is gone.
std::optional<int> openIfThere(const std::string& path) {
  try {
    return detail::openForReading(path);
  } catch (const RuntimeError& failure) {
    if (failure.number() == error_number::kFileNotFound) return std::nullopt;
    throw;
  }
}

// What is left to read of `fd` from where its reads stand.
std::string readRest(int fd, const std::string& path) {
  const auto chunk = std::make_unique_for_overwrite<char[]>(kCompareChunk);
  std::string rest;
  for (;;) {
    const ssize_t count = ::read(fd, chunk.get(), kCompareChunk);
    if (count == 0) return rest;
    if (count < 0) {
      if (errno == EINTR) continue;
      throwSystemError(errno, path);
    }
    rest.append(chunk.get(), static_cast<std::size_t>(count));
  }
}

// What the file open on `fd` holds now beyond `loaded`, when it begins with exactly the loaded
// bytes; nothing when it differs within them or is shorter. The file is compared piece by
// piece as it is read, so only what was added is held a second time; the reads end at its end.
std::optional<std::string> bytesAfter(int fd, const std::string& path, std::string_view loaded) {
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

// The lines of bytes another program appended, as they stand.
std::vector<std::string> linesOf(std::string_view appended) {
  return appendedLines(std::string_view{}, appended).value_or(std::vector<std::string>{});
}

// Appends `lines` to the file at `target` (the new one, under the lock the caller holds),
// flushed to disk.
void appendCaughtLines(const std::string& target, const std::string& path,
                       const std::vector<std::string>& lines) {
  const FileSizeSignalIgnored sizeLimitReported;
  std::string record;
  for (const std::string& line : lines) {
    record += line;
    record += kLineEnd;
  }
  const int fd = openRetrying(target.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) throwSystemError(errno, path);
  detail::requireRegularFile(fd, path);
  try {
    writeAll(fd, record, path);
    if (::fsync(fd) != 0) throwSystemError(errno, path);
  } catch (const RuntimeError&) {
    ::close(fd);
    throw;
  }
  closeChecked(fd, path);
}

// What a set-aside of the file `target` is given: the file's owner, group and ACL as they are
// now, and the narrower of its mode now and `loadedMode`, the one it had when it was read; a
// file gone meanwhile leaves `loadedMode` alone.
FileAttributes setAsideAttributes(const std::string& target, mode_t loadedMode) {
  try {
    FileAttributes attributes = attributesOfFile(target);
    attributes.mode &= loadedMode & 07777;
    return attributes;
  } catch (const RuntimeError&) {
    return newFileAttributes(loadedMode);
  }
}

}  // namespace

MergedRewrite rewriteLineListMerging(const std::string& path, const LineList& lines,
                                     const std::string& asidePath) {
  const std::string target = resolveLinks(path);
  MergedRewrite result;
  const auto setResultAside = [&](MergedRewrite::Aside why) {
    result.setAside = true;
    result.why = why;
    result.asidePath = setAsideWith(asidePath, setAsideAttributes(target, lines.loadedMode()),
                                    [&lines](GatherWriter& out) { writeLines(out, lines); });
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
  // The file as it is now stays open to the end: a program that appends without taking the
  // lock (`printf ... >> tolva`) may still write to it while it is being replaced, and what it
  // wrote is read from there and kept.
  std::optional<ReadDescriptor> old;
  std::optional<std::vector<std::string>> added;
  try {
    if (const std::optional<int> fd = openIfThere(target)) {
      old.emplace(*fd);
      if (const auto after = bytesAfter(old->get(), target, lines.loaded())) {
        added = appendedLines(lines.loaded(), *after);
      }
    }
  } catch (const RuntimeError&) {
    // What stands at the name now cannot be read (no longer a regular file, say): it is not
    // what the walk started from.
  }
  if (!added) return setResultAside(MergedRewrite::Aside::changed);
  std::vector<std::string> appendedWhileWritten;
  try {
    replaceContent(
        path,
        [&](GatherWriter& out) {
          writeLines(out, lines);
          writeLines(out, *added);
          // The last look before the new file is complete.
          appendedWhileWritten = linesOf(readRest(old->get(), target));
          writeLines(out, appendedWhileWritten);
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
  // Whatever reached the old file between that look and the rename is read from the old file,
  // still open, and appended to the new one: no append is lost with the old file.
  const std::vector<std::string> appendedMeanwhile = linesOf(readRest(old->get(), target));
  if (!appendedMeanwhile.empty()) {
    try {
      appendCaughtLines(target, path, appendedMeanwhile);
    } catch (const RuntimeError& failure) {
      // Kept beside the file rather than lost with the old one.
      const std::string aside =
          setAsideWith(asidePath, setAsideAttributes(target, lines.loadedMode()),
                       [&appendedMeanwhile](GatherWriter& out) { writeLines(out, appendedMeanwhile); });
      throw RuntimeError(
          failure.number(),
          path + ": the lines another program appended meanwhile could not be added to it and are in " +
              aside,
          failure.systemError());
    }
  }
  result.appendedLines = added->size() + appendedWhileWritten.size() + appendedMeanwhile.size();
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
  // Every file made beside it while it is replaced must fit the folder's limit for a name, or
  // the result of a walk could be neither written nor set aside at its end.
  const std::string name = baseNameOf(target);
  const long nameLimit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameLimit > 0 && name.size() + kLongestCompanionExtra > static_cast<std::size_t>(nameLimit)) {
    throw RuntimeError(error_number::kPathFileAccessError,
                       "cannot replace " + path + ": its name is " + std::to_string(name.size()) +
                           " bytes long, and the backup and temporary files made beside it (" +
                           std::to_string(kLongestCompanionExtra) +
                           " bytes longer) would pass the limit of " + std::to_string(nameLimit) +
                           " bytes a name; give it a shorter name",
                       ENAMETOOLONG);
  }
  if (status.st_nlink > 1) {
    throw RuntimeError(error_number::kPermissionDenied,
                       "cannot replace " + path + ": it has " + std::to_string(status.st_nlink) +
                           " names (hard links), and a new file would leave the others with the old content");
  }
  if (status.st_uid != ::geteuid() && ::geteuid() != 0) {
    throw RuntimeError(
        error_number::kPermissionDenied,
        "cannot replace " + path + ": it belongs to another user, and a new file would be yours");
  }
}

std::string writeSetAside(const std::string& asidePath, const std::vector<std::string>& lines,
                          unsigned mode) {
  return setAsideWith(asidePath, newFileAttributes(static_cast<mode_t>(mode & 07777)),
                      [&lines](GatherWriter& out) { writeLines(out, lines); });
}

}  // namespace pel
