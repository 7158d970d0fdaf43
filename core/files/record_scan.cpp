#include "core/files/record_scan.h"

#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "core/errors/runtime_error.h"
#include "core/files/detail.h"
#include "core/files/field_split.h"
#include "core/text/text.h"

namespace pel {
namespace {

// Reads of this size keep the scan close to the speed of copying the file, and the buffer in
// the processor's cache between the copy and the scan; a line longer than the buffer is split
// while it streams through it. Measured on the day agenda of a 28 MB file (eight threads, a
// buffer each), 64 KiB took 0.75x to 0.8x the time of 256 KiB, whose fresh pages each thread
// faulted in, and a 2.8 MB file on one thread 0.94x to 0.99x. A small file gets a small
// buffer, so that a start-up does not pay for memory it never reads into.
constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
constexpr std::size_t kSmallestBuffer = std::size_t{16} * 1024;

std::size_t bufferSizeFor(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_size < 0) return kBufferSize;
  return std::clamp(static_cast<std::size_t>(status.st_size) + 1, kSmallestBuffer, kBufferSize);
}
// The most bytes of lines longer than the buffer that one scan hands out whole.
constexpr std::size_t kMaxWholeLineBytes = std::size_t{256} << 20;
constexpr std::size_t kJudgedLength = 9;

// Where the field split of a line stands: where the next field read starts, and whether what
// comes up to the next comma is still to be dropped (after a closing quote).
struct SplitPosition {
  std::size_t begin = 0;
  bool skippingToComma = false;
};

// The field reads of one line, exactly as TextFileReader::readField makes them, offering each
// record to the caller.
class FieldSplit {
 public:
  // The rest of a line that goes on past the buffer, given its part in the buffer (which runs
  // to the buffer's end).
  using WholeRest = std::function<std::string(std::string_view partInBuffer)>;

  FieldSplit(const RecordScan::Wanted& wanted, const RecordScan::TakeWithLine& take, WholeRest wholeRest)
      : wanted_(wanted), take_(take), wholeRest_(std::move(wholeRest)) {}

  // `cut`: the line goes on after `restOfLine`, past the buffer; a wanted record is then
  // given its line's whole rest.
  void offer(std::string_view record, std::string_view restOfLine, bool cut = false) const {
    if (!wanted_(record.substr(0, kJudgedLength))) return;
    if (cut && wholeRest_) {
      const std::string whole = wholeRest_(restOfLine);
      take_(record, whole);
    } else {
      take_(record, restOfLine);
    }
  }

  // How the text given to run ends.
  enum class Ending { lineFeed, moreToCome, fileEnd };

  // Reads fields from `from` on. When the text ends at a line feed or the file's end, it is
  // the rest of the line and the reads go to its end; at the file's end, as at the end of any
  // read, a comma just before it starts no further field. Otherwise more of the line follows,
  // and the reads stop before the first one whose outcome depends on what follows; the
  // position returned is where to go on, with at most a field's length and its delimiter of
  // `text` still unread behind it.
  SplitPosition run(std::string_view text, Ending ending, SplitPosition from) const {
    const bool complete = ending != Ending::moreToCome;
    const std::size_t stop = text.size();
    std::size_t begin = from.begin;
    bool skipping = from.skippingToComma;
    for (;;) {
      if (skipping) {
        const std::size_t comma = text.find(',', begin);
        if (comma == std::string_view::npos) return {stop, true};
        begin = comma + 1;
        skipping = false;
      }
      if (begin == stop && ending == Ending::fileEnd) return {stop, false};
      std::size_t at = begin;
      while (at < stop && text[at] == ' ') ++at;
      // Skipping blanks again from here gives the same read.
      if (at == stop && !complete) return {at, false};
      const bool quoted = at < stop && text[at] == '"';
      const std::size_t fieldStart = quoted ? at + 1 : at;
      // One character past the longest field tells that a field is overlong.
      const std::size_t lookAhead = fieldStart + kMaxFieldLength + 1;
      const std::size_t searchStop = std::min(stop, lookAhead);
      const void* found = fieldStart < searchStop
                              ? std::memchr(text.data() + fieldStart, quoted ? '"' : ',', searchStop - fieldStart)
                              : nullptr;
      if (found == nullptr && !complete && searchStop < lookAhead) return {at, false};
      const std::size_t fieldStop =
          found == nullptr ? searchStop : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
      if (fieldStop - fieldStart > kMaxFieldLength) {
        // An overlong field is cut; the next read goes on from the first character left over.
        offer(text.substr(fieldStart, kMaxFieldLength), text.substr(fieldStart), !complete);
        begin = fieldStart + kMaxFieldLength;
        continue;
      }
      offer(text.substr(fieldStart, fieldStop - fieldStart), text.substr(fieldStart), !complete);
      // Here a delimiter was found, or the field runs to the end of a complete line.
      if (fieldStop == stop) return {stop, false};
      begin = fieldStop + 1;
      skipping = quoted;
    }
  }

 private:
  const RecordScan::Wanted& wanted_;
  const RecordScan::TakeWithLine& take_;
  WholeRest wholeRest_;
};

// Calls onLine(start, lineFeed, hasCommaOrQuote) for every line ended by a line feed in
// `data`, and returns where the unfinished rest begins. Sixteen bytes are compared at a time;
// a comma or quote anywhere in a line sends it through the full field split.
template <typename OnLine>
std::size_t forEachEndedLine(const char* data, std::size_t size, OnLine&& onLine) {
  std::size_t lineStart = 0;
  std::size_t lastSpecialEnd = 0;  // one past the last comma or quote seen, 0 for none
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i quote = _mm_set1_epi8('"');
  for (; at + 16 <= size; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
    const auto specials = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, quote))));
    while (ends != 0) {
      const auto bit = static_cast<unsigned>(__builtin_ctz(ends));
      const unsigned before = specials & ((1U << bit) - 1);
      if (before != 0) lastSpecialEnd = at + 32 - static_cast<std::size_t>(__builtin_clz(before));
      onLine(lineStart, at + bit, lastSpecialEnd > lineStart);
      lineStart = at + bit + 1;
      ends &= ends - 1;
    }
    if (specials != 0) lastSpecialEnd = at + 32 - static_cast<std::size_t>(__builtin_clz(specials));
  }
#endif
  for (; at < size; ++at) {
    if (data[at] == ',' || data[at] == '"') {
      lastSpecialEnd = at + 1;
    } else if (data[at] == '\n') {
      onLine(lineStart, at, lastSpecialEnd > lineStart);
      lineStart = at + 1;
    }
  }
  return lineStart;
}

}  // namespace

RecordScan::RecordScan(const std::string& path) : path_(path), fd_(detail::openForReading(path)) {}

RecordScan::~RecordScan() { ::close(fd_); }  // only read, so closing cannot lose anything

namespace {

RecordScan::TakeWithLine recordOnly(const RecordScan::Take& take) {
  return [&take](std::string_view record, std::string_view) { take(record); };
}

}  // namespace

void RecordScan::forEach(const Wanted& wanted, const Take& take) {
  scan(wanted, recordOnly(take), nullptr, false);
}

void RecordScan::forEachIn(const Part& part, const Wanted& wanted, const Take& take) const {
  scan(wanted, recordOnly(take), &part, false);
}

void RecordScan::forEachIn(const Part& part, const Wanted& wanted, const TakeWithLine& take) const {
  scan(wanted, take, &part, true);
}

std::vector<RecordScan::Part> RecordScan::parts(std::size_t count) const {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) throwSystemError(errno, path_);
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
  std::vector<std::uint64_t> starts{0};
  char window[4096];
  for (std::size_t k = 1; k < count; ++k) {
    // Each part but the first starts just after a line feed at or after its share's start.
    std::uint64_t at = std::max(starts.back(), size / count * k);
    std::uint64_t start = size;
    while (at < size) {
      ssize_t got = 0;
      do {
        got = ::pread(fd_, window, sizeof window, static_cast<off_t>(at));
      } while (got < 0 && errno == EINTR);
      if (got < 0) throwSystemError(errno, path_);
      if (got == 0) break;
      const void* lineFeed = std::memchr(window, '\n', static_cast<std::size_t>(got));
      if (lineFeed != nullptr) {
        start = at + static_cast<std::uint64_t>(static_cast<const char*>(lineFeed) - window) + 1;
        break;
      }
      at += static_cast<std::uint64_t>(got);
    }
    if (start >= size) break;
    starts.push_back(start);
  }
  std::vector<Part> parts;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    parts.push_back(Part{starts[i], i + 1 < starts.size() ? starts[i + 1] : std::numeric_limits<std::uint64_t>::max()});
  }
  return parts;
}

void RecordScan::scan(const Wanted& wanted, const TakeWithLine& take, const Part* part, bool withLines) const {
  // Not cleared first: only what the reads put there is ever looked at.
  const std::size_t bufferSize = bufferSizeFor(fd_);
  const std::unique_ptr<char[]> buffer(new char[bufferSize]);
  char* const data = buffer.get();
  std::size_t filled = 0;
  // The file's offset of the byte after the buffer's last one.
  std::uint64_t readTo = part == nullptr ? static_cast<std::uint64_t>(std::max<off_t>(::lseek(fd_, 0, SEEK_CUR), 0))
                                         : part->begin;
  // A wanted record's line that goes on past the buffer is read on to its end from the file,
  // without moving the scan's own reading, once for the line: later records of the same line
  // take their part of what was read. So the few such records a reader asks for get their
  // whole line, and the scan's memory stays the buffer's for every other line. What is handed
  // out whole is bounded per scan; past that a line is given as far as the buffer holds it.
  std::uint64_t tailFrom = std::numeric_limits<std::uint64_t>::max();
  std::string tail;  // the line from file offset tailFrom to its end, without the line end
  std::size_t givenWhole = 0;
  const auto wholeRest = [&](std::string_view partInBuffer) {
    const std::uint64_t at =
        readTo - static_cast<std::uint64_t>(data + filled - (partInBuffer.data() + partInBuffer.size()));
    if (at < tailFrom || at - tailFrom > tail.size()) {
      tail.clear();
      tailFrom = at;
      char piece[64 * 1024];
      for (std::uint64_t next = at;;) {
        ssize_t got = 0;
        do {
          got = ::pread(fd_, piece, sizeof piece, static_cast<off_t>(next));
        } while (got < 0 && errno == EINTR);
        if (got < 0) throwSystemError(errno, path_);
        if (got == 0) break;
        const void* lineFeed = std::memchr(piece, '\n', static_cast<std::size_t>(got));
        if (lineFeed != nullptr) {
          tail.append(piece, static_cast<std::size_t>(static_cast<const char*>(lineFeed) - piece));
          if (!tail.empty() && tail.back() == '\r') tail.pop_back();
          break;
        }
        tail.append(piece, static_cast<std::size_t>(got));
        next += static_cast<std::uint64_t>(got);
      }
    }
    const std::string_view rest = std::string_view(tail).substr(static_cast<std::size_t>(at - tailFrom));
    if (givenWhole + partInBuffer.size() + rest.size() > kMaxWholeLineBytes) return std::string(partInBuffer);
    givenWhole += partInBuffer.size() + rest.size();
    std::string whole;
    whole.reserve(partInBuffer.size() + rest.size());
    whole.append(partInBuffer);
    whole.append(rest);
    return whole;
  };
  const FieldSplit split(wanted, take, withLines ? FieldSplit::WholeRest(wholeRest) : FieldSplit::WholeRest());
  // A line longer than the buffer, already split in part: the buffer's first line goes on
  // from there.
  bool continuing = false;
  SplitPosition carried;
  std::uint64_t position = part == nullptr ? 0 : part->begin;

  const auto onLine = [&](std::size_t start, std::size_t lineFeed, bool hasCommaOrQuote) {
    std::size_t stop = lineFeed;
    // A carriage return just before the line feed belongs to the line end.
    if (stop > start && data[stop - 1] == '\r') --stop;
    const std::string_view text(data + start, stop - start);
    if (continuing) {
      continuing = false;
      split.run(text, FieldSplit::Ending::lineFeed, carried);
    } else if (!hasCommaOrQuote && text.size() <= kMaxFieldLength && (text.empty() || text.front() != ' ')) {
      split.offer(text, text);  // the line is its one record
    } else {
      split.run(text, FieldSplit::Ending::lineFeed, {});
    }
  };

  for (;;) {
    ssize_t count = 0;
    if (part == nullptr) {
      do {
        count = ::read(fd_, data + filled, bufferSize - filled);
      } while (count < 0 && errno == EINTR);
    } else {
      const std::uint64_t wantedBytes = std::min<std::uint64_t>(bufferSize - filled, part->end - position);
      if (wantedBytes > 0) {
        do {
          count = ::pread(fd_, data + filled, static_cast<std::size_t>(wantedBytes), static_cast<off_t>(position));
        } while (count < 0 && errno == EINTR);
      }
      if (count > 0) position += static_cast<std::uint64_t>(count);
    }
    if (count < 0) throwSystemError(errno, path_);
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
    readTo = part == nullptr ? readTo + static_cast<std::uint64_t>(count) : position;

    const std::size_t rest = forEachEndedLine(data, filled, onLine);
    if (rest == 0 && filled == bufferSize) {
      // One line fills the buffer: split what can be split now, holding back the last byte,
      // which may be the carriage return of the line end.
      carried = split.run(std::string_view(data, filled - 1), FieldSplit::Ending::moreToCome, continuing ? carried : SplitPosition{});
      continuing = true;
      std::memmove(data, data + carried.begin, filled - carried.begin);
      filled -= carried.begin;
      carried.begin = 0;
    } else {
      std::memmove(data, data + rest, filled - rest);
      filled -= rest;
    }
  }
  // A last line without a line feed keeps a carriage return at its end as data.
  if (filled > 0) {
    split.run(std::string_view(data, filled), FieldSplit::Ending::fileEnd, continuing ? carried : SplitPosition{});
  }
}

}  // namespace pel
