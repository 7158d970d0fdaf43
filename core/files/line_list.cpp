#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"

namespace pel {
namespace {

// What is read beyond the size the file had when it was opened, should it still be growing.
constexpr std::size_t kGrowth = std::size_t{1} << 20;

class Descriptor {
 public:
  explicit Descriptor(const std::string& path) {
    do {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
      if (errno == ENOENT) throw RuntimeError(error_number::kFileNotFound, path);
      throwSystemError(errno, path);
    }
  }
  ~Descriptor() { ::close(fd_); }  // nothing was written, so closing cannot lose anything
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace

LineList LineList::load(const std::string& path) {
  const Descriptor file(path);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throwSystemError(errno, path);

  // One block of the file's size, filled without first being cleared; it grows only if the
  // file grows while it is read.
  LineList list;
  std::size_t capacity = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 1;
  list.content_ = std::make_unique_for_overwrite<char[]>(capacity);
  std::size_t size = 0;
  for (;;) {
    if (size == capacity) {
      const std::size_t larger = capacity + std::max(kGrowth, capacity / 4);
      auto grown = std::make_unique_for_overwrite<char[]>(larger);
      std::memcpy(grown.get(), list.content_.get(), size);
      list.content_ = std::move(grown);
      capacity = larger;
    }
    const ssize_t count = ::read(file.get(), list.content_.get() + size, capacity - size);
    if (count > 0) {
      size += static_cast<std::size_t>(count);
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      throwSystemError(errno, path);
    }
  }
  list.contentSize_ = size;

  // Counted first, so that the offsets are allocated once at their final size.
  const char* const begin = list.content_.get();
  const char* const end = begin + size;
  std::size_t lineCount = static_cast<std::size_t>(std::count(begin, end, '\n'));
  if (size > 0 && end[-1] != '\n') ++lineCount;  // a last line without its line end
  list.starts_.reserve(lineCount + 1);
  for (const char* at = begin; at < end;) {
    list.starts_.push_back(static_cast<std::size_t>(at - begin));
    const void* lineFeed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    at = lineFeed == nullptr ? end : static_cast<const char*>(lineFeed) + 1;
  }
  list.starts_.push_back(size);
  return list;
}

std::string_view LineList::loadedLine(std::size_t index) const {
  const char* const begin = content_.get();
  const std::size_t start = starts_[index];
  std::size_t stop = starts_[index + 1];
  // A line feed ends the line, and a carriage return just before it belongs to the line end;
  // a carriage return anywhere else is data.
  if (stop > start && begin[stop - 1] == '\n') {
    --stop;
    if (stop > start && begin[stop - 1] == '\r') --stop;
  }
  return {begin + start, stop - start};
}

bool LineList::endsWithCrLf(std::size_t index) const {
  const std::size_t start = starts_[index];
  const std::size_t stop = starts_[index + 1];
  return stop - start >= 2 && content_[stop - 1] == '\n' && content_[stop - 2] == '\r';
}

std::string_view LineList::operator[](std::size_t index) const {
  // Walks go forward and change few lines, so most lines lie beyond the last change.
  if (changes_.empty() || index > changes_.rbegin()->first) return loadedLine(index);
  const auto change = changes_.find(index);
  if (change != changes_.end() && change->second) return *change->second;
  return loadedLine(index);
}

void LineList::replace(std::size_t index, std::string text) { changes_[index] = std::move(text); }

void LineList::drop(std::size_t index) { changes_[index] = std::nullopt; }

bool LineList::dropped(std::size_t index) const {
  const auto change = changes_.find(index);
  return change != changes_.end() && !change->second;
}

}  // namespace pel
