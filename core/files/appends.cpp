// Appending lines under the writers' lock, and creating a missing file with its first line.
#include "core/files/appends.h"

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
  // Opened as the one real file, never through a link at its name.
  const std::string target = resolveLinks(path);
  int fd = openRetrying(target.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0 && errno == EACCES)
    fd = openRetrying(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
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
    const std::string& path,
    const std::function<std::vector<std::string>(const std::vector<std::string>&)>& choose) {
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
  // A link that leads nowhere is refused here: nothing is created through one.
  const std::string target = resolveLinks(path);
  const FileLock lock(target);
  const int fd = openRetrying(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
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

}  // namespace pel
