#include "core/files/line_list.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "core/errors/runtime_error.h"
#include "core/files/detail.h"
#include "core/files/text_file.h"

namespace pel {
namespace {

// What is read beyond the size the file had when it was opened, should it still be growing.
constexpr std::size_t kGrowth = std::size_t{1} << 20;
// The size of a huge page on the machines that matter (x86-64 and arm64 with 4 KiB pages).
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Finding the line feeds: sixteen bytes at a time where the processor has SSE2 (every x86-64
// does), else a word at a time. Both give, for each block, one bit per byte that is a line
// feed, so counting and recording share the same scan.
#if defined(__SSE2__)
constexpr std::size_t kScanWidth = 32;
using LineFeedBits = std::uint32_t;

LineFeedBits lineFeedBits(const char* at) {
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
  const auto lowBits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, lineFeeds)));
  const auto highBits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, lineFeeds)));
  return lowBits | (highBits << 16);
}

// Counts without a bit count instruction (not every x86-64 has one): the byte compares are
// summed in byte lanes, at most 255 blocks at a time, then added up across the lanes.
std::size_t countLineFeedBlocks(const char* begin, std::size_t blocks) {
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  std::size_t count = 0;
  const char* at = begin;
  while (blocks > 0) {
    const std::size_t batch = std::min<std::size_t>(blocks, 255);
    __m128i lanes = _mm_setzero_si128();
    for (std::size_t i = 0; i < batch; ++i, at += 16) {
      // A match is all ones, that is minus one: subtracting it adds one to the lane.
      lanes = _mm_sub_epi8(lanes,
                           _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), lineFeeds));
    }
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    blocks -= batch;
  }
  return count;
}

std::size_t countLineFeeds(const char* begin, const char* end) {
  const auto blocks = static_cast<std::size_t>(end - begin) / 16;
  std::size_t count = countLineFeedBlocks(begin, blocks);
  for (const char* at = begin + blocks * 16; at < end; ++at) count += *at == '\n' ? 1 : 0;
  return count;
}

std::size_t byteOfLowestBit(LineFeedBits bits) { return static_cast<std::size_t>(__builtin_ctz(bits)); }
#else
// For each byte of the word that is a line feed, the result has that byte's top bit set, and
// no other bit. Exact per byte, since no sum carries into the next byte.
constexpr std::size_t kScanWidth = 8;
using LineFeedBits = std::uint64_t;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0AULL;

LineFeedBits lineFeedBits(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  const std::uint64_t x = word ^ kLineFeeds;  // a line feed byte is now zero
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

std::size_t countLineFeeds(const char* begin, const char* end) {
  std::size_t count = 0;
  const char* at = begin;
  for (; end - at >= 8; at += 8) {
    // How many top bits are set: one per line feed.
    count += static_cast<std::size_t>(((lineFeedBits(at) >> 7) * 0x0101010101010101ULL) >> 56);
  }
  for (; at < end; ++at) count += *at == '\n' ? 1 : 0;
  return count;
}

std::size_t byteOfLowestBit(LineFeedBits bits) { return static_cast<std::size_t>(__builtin_ctzll(bits)) / 8; }
#endif

// Writes the position after every line feed to `out`, in order; gives how many of the line
// feeds follow a carriage return.
template <typename Offset>
std::size_t recordLineStarts(const char* begin, const char* end, Offset* out) {
  std::size_t crLineFeeds = 0;
  const auto record = [&](std::size_t lineFeed) {
    *out++ = static_cast<Offset>(lineFeed + 1);
    crLineFeeds += lineFeed > 0 && begin[lineFeed - 1] == '\r' ? 1 : 0;
  };
  const char* at = begin;
  for (; static_cast<std::size_t>(end - at) >= kScanWidth; at += kScanWidth) {
    LineFeedBits bits = lineFeedBits(at);
    const auto offset = static_cast<std::size_t>(at - begin);
    while (bits != 0) {
      record(offset + byteOfLowestBit(bits));
      bits &= bits - 1;
    }
  }
  for (; at < end; ++at) {
    if (*at == '\n') record(static_cast<std::size_t>(at - begin));
  }
  return crLineFeeds;
}

// The start of every line of `lineCount`, then the content's end; gives whether every line
// ends with CR LF.
template <typename Offset>
bool recordStarts(const char* begin, const char* end, Offset* starts, std::size_t lineCount) {
  starts[0] = 0;
  const std::size_t crLineFeeds = recordLineStarts(begin, end, starts + 1);
  starts[lineCount] = static_cast<Offset>(end - begin);
  return crLineFeeds == lineCount && (begin == end || end[-1] == '\n');
}

std::size_t pageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

}  // namespace

namespace detail {

LargeBlock::LargeBlock(std::size_t bytes) : size_(bytes) {
  if (bytes == 0) return;
  // A huge page needs an aligned stretch of the mapping, so a large block is mapped with room
  // to spare and trimmed to start at a huge page boundary; the spare room is only address
  // space and is handed back at once.
  const std::size_t spare = bytes >= kHugePage ? kHugePage : 0;
  void* mapped = ::mmap(nullptr, bytes + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto address = reinterpret_cast<std::uintptr_t>(mapped);
  const std::size_t head = spare == 0 ? 0 : (kHugePage - address % kHugePage) % kHugePage;
  if (head > 0) ::munmap(mapped, head);
  // The tail goes from the first whole page after the block.
  const std::size_t page = pageSize();
  const std::size_t used = (head + bytes + page - 1) / page * page;
  if (bytes + spare > used) ::munmap(static_cast<char*>(mapped) + used, bytes + spare - used);
  data_ = static_cast<char*>(mapped) + head;
  // Only advice: without huge pages the block is just slower to fill.
  ::madvise(data_, bytes, MADV_HUGEPAGE);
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
  const detail::ReadDescriptor file(detail::openForReading(path));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throwSystemError(errno, path);

  // One block of the file's size; it grows only if the file grows while it is read.
  LineList list;
  list.loadedMode_ = static_cast<unsigned>(status.st_mode & 07777);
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
  // Every line feed starts the next line; after the last line comes the content's end (which a
  // final line feed has already written there).
  list.wideStarts_ = size > std::numeric_limits<std::uint32_t>::max();
  if (list.wideStarts_) {
    list.starts_ = detail::LargeBlock((lineCount + 1) * sizeof(std::uint64_t));
    list.allEndWithCrLf_ =
        recordStarts(begin, end, reinterpret_cast<std::uint64_t*>(list.starts_.data()), lineCount);
  } else {
    list.starts_ = detail::LargeBlock((lineCount + 1) * sizeof(std::uint32_t));
    list.allEndWithCrLf_ =
        recordStarts(begin, end, reinterpret_cast<std::uint32_t*>(list.starts_.data()), lineCount);
  }
  return list;
}

bool LineList::endsWithCrLf(std::size_t index) const {
  const std::size_t lineStart = start(index);
  const std::size_t stop = start(index + 1);
  const char* const begin = content_.data();
  return stop - lineStart >= 2 && begin[stop - 1] == '\n' && begin[stop - 2] == '\r';
}

std::string_view LineList::changedLine(std::size_t index) const {
  const auto change = changes_.find(index);
  if (change != changes_.end() && change->second) return *change->second;
  return loadedLine(index);
}

void LineList::replace(std::size_t index, std::string text) {
  lastChange_ = changes_.empty() ? index : std::max(lastChange_, index);
  changes_[index] = std::move(text);
}

void LineList::drop(std::size_t index) {
  lastChange_ = changes_.empty() ? index : std::max(lastChange_, index);
  changes_[index] = std::nullopt;
}

bool LineList::dropped(std::size_t index) const {
  const auto change = changes_.find(index);
  return change != changes_.end() && !change->second;
}

}  // namespace pel
