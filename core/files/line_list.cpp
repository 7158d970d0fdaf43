#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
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

// Finding the line feeds a word at a time: for each byte of `word` that is a line feed, the
// result has that byte's top bit set, and no other bit. Exact per byte, since no sum carries
// into the next byte.
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0AULL;

std::uint64_t lineFeedBits(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  const std::uint64_t x = word ^ kLineFeeds;  // a line feed byte is now zero
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// How many top bits are set: one per line feed.
std::size_t bitCount(std::uint64_t bits) {
  return static_cast<std::size_t>(((bits >> 7) * 0x0101010101010101ULL) >> 56);
}

// Byte order matters for which bit is the first byte.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

std::size_t byteOfLowestBit(std::uint64_t bits) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(__builtin_ctzll(bits)) / 8;
  } else {
    return static_cast<std::size_t>(__builtin_clzll(bits)) / 8;
  }
}

std::uint64_t withoutLowestBit(std::uint64_t bits) {
  if constexpr (std::endian::native == std::endian::little) {
    return bits & (bits - 1);
  } else {
    return bits & ~(std::uint64_t{1} << (63 - __builtin_clzll(bits)));
  }
}

std::size_t countLineFeeds(const char* begin, const char* end) {
  std::size_t count = 0;
  const char* at = begin;
  for (; end - at >= 8; at += 8) count += bitCount(lineFeedBits(at));
  for (; at < end; ++at) count += *at == '\n' ? 1 : 0;
  return count;
}

// Writes the position after every line feed to `out`, in order.
void recordLineStarts(const char* begin, const char* end, std::size_t* out) {
  const char* at = begin;
  for (; end - at >= 8; at += 8) {
    std::uint64_t bits = lineFeedBits(at);
    const auto next = static_cast<std::size_t>(at - begin) + 1;
    while (bits != 0) {
      *out++ = next + byteOfLowestBit(bits);
      bits = withoutLowestBit(bits);
    }
  }
  for (; at < end; ++at) {
    if (*at == '\n') *out++ = static_cast<std::size_t>(at - begin) + 1;
  }
}

}  // namespace

namespace detail {

LargeBlock::LargeBlock(std::size_t bytes) : size_(bytes) {
  if (bytes == 0) return;
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  // Only advice: without huge pages the block is just slower to fill.
  ::madvise(mapped, bytes, MADV_HUGEPAGE);
  data_ = static_cast<char*>(mapped);
}

LargeBlock::~LargeBlock() {
  if (data_ != nullptr) ::munmap(data_, size_);
}

LargeBlock::LargeBlock(LargeBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) ::munmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

}  // namespace detail

LineList LineList::load(const std::string& path) {
  const Descriptor file(path);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throwSystemError(errno, path);

  // One block of the file's size; it grows only if the file grows while it is read.
  LineList list;
  list.content_ = detail::LargeBlock(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 1);
  std::size_t size = 0;
  for (;;) {
    if (size == list.content_.size()) {
      detail::LargeBlock grown(size + std::max(kGrowth, size / 4));
      std::memcpy(grown.data(), list.content_.data(), size);
      list.content_ = std::move(grown);
    }
    const ssize_t count = ::read(file.get(), list.content_.data() + size, list.content_.size() - size);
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
  const char* const begin = list.content_.data();
  const char* const end = begin + size;
  std::size_t lineCount = countLineFeeds(begin, end);
  if (size > 0 && end[-1] != '\n') ++lineCount;  // a last line without its line end
  list.lineCount_ = lineCount;
  list.starts_ = detail::LargeBlock((lineCount + 1) * sizeof(std::size_t));
  auto* const starts = reinterpret_cast<std::size_t*>(list.starts_.data());
  starts[0] = 0;
  // Every line feed starts the next line; after the last line comes the content's end (which a
  // final line feed has already written there).
  recordLineStarts(begin, end, starts + 1);
  starts[lineCount] = size;
  return list;
}

std::string_view LineList::loadedLine(std::size_t index) const {
  const char* const begin = content_.data();
  const std::size_t lineStart = start(index);
  std::size_t stop = start(index + 1);
  // A line feed ends the line, and a carriage return just before it belongs to the line end;
  // a carriage return anywhere else is data.
  if (stop > lineStart && begin[stop - 1] == '\n') {
    --stop;
    if (stop > lineStart && begin[stop - 1] == '\r') --stop;
  }
  return {begin + lineStart, stop - lineStart};
}

bool LineList::endsWithCrLf(std::size_t index) const {
  const std::size_t lineStart = start(index);
  const std::size_t stop = start(index + 1);
  const char* const begin = content_.data();
  return stop - lineStart >= 2 && begin[stop - 1] == '\n' && begin[stop - 2] == '\r';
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
