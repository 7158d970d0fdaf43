#include "core/ical/calendar_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>

#include "core/files/descriptors.h"
#include "core/ical/calendar_prepare.h"

namespace pel::ical::detail {

namespace {

constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

// Collects the chunks read: says when to stop, either because the start is no calendar (the
// text so far says why) or because the text is too large.
class BoundedText {
 public:
  // False once reading should stop.
  bool take(const char* data, std::size_t size) {
    text_.append(data, size);
    // The first line comes after blank lines only; a start still undecided after a chunk's
    // worth of them is left to the size bound, so that the look stays cheap.
    if (!decided_ && text_.size() <= kChunkBytes) {
      const CalendarStart start = calendarStartOf(text_);
      if (start == CalendarStart::notCalendar) return false;
      decided_ = start == CalendarStart::calendar;
    }
    if (text_.size() > kMaxCalendarBytes) {
      tooLarge_ = true;
      return false;
    }
    return true;
  }

  std::optional<std::string> result(const std::string& shownSource, std::string& problem) {
    if (!tooLarge_) return std::move(text_);
    problem = shownSource + " is larger than " + std::to_string(kMaxCalendarBytes >> 20) +
              " MiB, more than an import reads";
    return std::nullopt;
  }

 private:
  std::string text_;
  bool decided_ = false;
  bool tooLarge_ = false;
};

std::optional<std::string> readStream(std::istream& in, std::string& problem) {
  BoundedText text;
  std::string chunk(kChunkBytes, '\0');
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > 0 && !text.take(chunk.data(), got)) break;
  }
  if (in.bad()) {
    problem = "standard input could not be read";
    return std::nullopt;
  }
  return text.result("standard input", problem);
}

std::optional<std::string> readFile(const std::string& path, std::string& problem) {
  // O_NONBLOCK: a named pipe without a writer would hold the open for good.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const files::ReadDescriptor closer(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    problem = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (S_ISDIR(status.st_mode)) {
    problem = path + ": " + std::strerror(EISDIR);
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    problem = path + " is " + files::fileKindName(status.st_mode) + ", not a regular file";
    return std::nullopt;
  }
  BoundedText text;
  std::string chunk(kChunkBytes, '\0');
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      problem = path + ": " + std::strerror(errno);
      return std::nullopt;
    }
    if (got == 0 || !text.take(chunk.data(), static_cast<std::size_t>(got))) break;
  }
  return text.result(path, problem);
}

}  // namespace

std::optional<std::string> readCalendarSource(const std::string& source, std::istream& in,
                                              std::string& problem) {
  return source == "-" ? readStream(in, problem) : readFile(source, problem);
}

}  // namespace pel::ical::detail
