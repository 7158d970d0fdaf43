#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/detail.h"
#include "core/files/field_split.h"
#include "core/files/text_file.h"
#include "core/text/text.h"

namespace pel {
namespace {

// Large blocks keep a million-line scan close to the disk's speed; a line longer than a block
// grows the buffer as far as the line needs.
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

}  // namespace

namespace detail {

// What the registry of open files can do with each of them.
class OpenFile {
 public:
  virtual void close() noexcept = 0;

 protected:
  ~OpenFile() = default;
};

// Every file that is open now, so that an abandoned operation's file can still be closed.
std::unordered_set<OpenFile*>& openFiles() {
  static std::unordered_set<OpenFile*> files;
  return files;
}

}  // namespace detail

struct TextFileReader::State final : detail::OpenFile {
  std::string path;
  int fd = -1;
  std::vector<char> buffer = std::vector<char>(kBlockSize);
  std::size_t begin = 0;  // the next unread byte
  std::size_t end = 0;    // one past the last byte read from the file
  bool endOfFile = false;
  std::string field;  // a field kept aside while the rest of its line was read past

  void requireOpen() const {
    if (fd < 0) throw RuntimeError(error_number::kBadFileNumber, path + " is not open");
  }

  // Reads the next block behind what is still unread, moving the unread bytes to the front
  // (or growing the buffer when they fill it). Returns false at the end of the file.
  bool fill() {
    if (endOfFile) return false;
    if (begin > 0) {
      std::memmove(buffer.data(), buffer.data() + begin, end - begin);
      end -= begin;
      begin = 0;
    }
    if (end == buffer.size()) buffer.resize(buffer.size() * 2);
    for (;;) {
      const ssize_t count = ::read(fd, buffer.data() + end, buffer.size() - end);
      if (count > 0) {
        end += static_cast<std::size_t>(count);
        return true;
      }
      if (count == 0) {
        endOfFile = true;
        return false;
      }
      if (errno != EINTR) throwSystemError(errno, path);
    }
  }

  bool atEnd() {
    requireOpen();
    return begin == end && !fill();
  }

  // The position of the LF that ends the current line, or `end` when the file ends first.
  // Afterwards the whole line lies in the buffer: what readLine, which gives the whole line,
  // needs; a field read never does.
  std::size_t lineEnd() {
    std::size_t scanned = 0;  // bytes after `begin` already known to hold no LF
    for (;;) {
      const char* from = buffer.data() + begin + scanned;
      const auto* found = static_cast<const char*>(std::memchr(from, '\n', end - begin - scanned));
      if (found != nullptr) return static_cast<std::size_t>(found - buffer.data());
      scanned = end - begin;
      if (!fill()) return end;
    }
  }

  // At least `count` unread bytes in the buffer, or all that are left; false when none are.
  // `count` stays far below the block size, so the buffer never grows for it.
  bool ensure(std::size_t count) {
    while (end - begin < count && fill()) {
    }
    return begin < end;
  }

  // Moves past every byte up to and including the first of `stops` ("," or "\n", say), reading
  // on block by block without keeping what it passes: a line of a gigabyte costs a block.
  void skipPast(std::string_view stops) {
    for (;;) {
      for (std::size_t at = begin; at < end; ++at) {
        if (stops.find(buffer[at]) != std::string_view::npos) {
          begin = at + 1;
          return;
        }
      }
      begin = end;
      if (!fill()) return;
    }
  }

  void skipBlanks() {
    for (;;) {
      while (begin < end && buffer[begin] == ' ') ++begin;
      if (begin < end || !fill()) return;
    }
  }

  void requireMore() {
    if (atEnd()) throw RuntimeError(error_number::kInputPastEnd, path);
  }

  // Where the line's text stops: before a CR that precedes its LF.
  std::size_t textStop(std::size_t lineEndAt) const {
    if (lineEndAt < end && lineEndAt > begin && buffer[lineEndAt - 1] == '\r') return lineEndAt - 1;
    return lineEndAt;
  }

  std::size_t afterLine(std::size_t lineEndAt) const { return lineEndAt < end ? lineEndAt + 1 : end; }

  std::string_view view(std::size_t from, std::size_t to) const {
    return std::string_view(buffer.data() + from, to - from);
  }

  std::size_t findIn(char wanted, std::size_t from, std::size_t to) const {
    const void* found = std::memchr(buffer.data() + from, wanted, to - from);
    return found == nullptr ? to : static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data());
  }

  std::string readLine() {
    requireMore();
    const std::size_t lineEndAt = lineEnd();
    std::string line(view(begin, textStop(lineEndAt)));
    begin = afterLine(lineEndAt);
    return line;
  }

  // The next field, as a view into the buffer (or, when the rest of its line had to be read
  // past, into `field`) that stays valid until the next read. At most a field's length and a
  // few bytes more are ever held of a line, however long it is.
  std::string_view readField() {
    requireMore();
    skipBlanks();
    const bool quoted = begin < end && buffer[begin] == '"';
    if (quoted) ++begin;
    // One character past the longest field and a CR LF tell where the field stops.
    ensure(kMaxFieldLength + 3);
    const std::size_t window = std::min(end - begin, kMaxFieldLength + 3);
    const std::size_t lineFeed = findIn('\n', begin, begin + window);
    const bool lineEndSeen = lineFeed < begin + window || (endOfFile && begin + window == end);
    // Where the line's text stops, when it stops within the window: before a CR that
    // precedes its LF.
    std::size_t stop = begin + window;
    if (lineEndSeen) {
      stop = lineFeed > begin && lineFeed < end && buffer[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed;
    }
    const std::size_t searchStop = std::min(stop, begin + kMaxFieldLength + 1);
    const std::size_t fieldStop = findIn(quoted ? '"' : ',', begin, searchStop);
    const std::size_t fieldStart = begin;
    if (fieldStop - fieldStart > kMaxFieldLength) {
      // An overlong field is cut; the next read goes on from the first character left over.
      begin = fieldStart + kMaxFieldLength;
      return view(fieldStart, begin);
    }
    if (fieldStop < stop) {
      if (!quoted) {
        begin = fieldStop + 1;  // after the comma
        return view(fieldStart, fieldStop);
      }
      // What follows the closing quote, up to the next comma or the line end, is dropped; it may
      // run far beyond the buffer, so the field is kept aside first.
      const std::size_t rest = findFirstOf(fieldStop + 1, end);
      if (rest < end) {
        begin = rest + 1;
        return view(fieldStart, fieldStop);
      }
      field.assign(buffer.data() + fieldStart, fieldStop - fieldStart);
      begin = end;
      skipPast(",\n");
      return field;
    }
    // The field runs to the line's end.
    begin = lineFeed < end ? lineFeed + 1 : end;
    return view(fieldStart, fieldStop);
  }

  // The first comma or LF in [from, to), or `to`.
  std::size_t findFirstOf(std::size_t from, std::size_t to) const {
    for (std::size_t at = from; at < to; ++at) {
      if (buffer[at] == ',' || buffer[at] == '\n') return at;
    }
    return to;
  }

  void close() noexcept override;
};

void TextFileReader::State::close() noexcept {
  if (fd < 0) return;
  ::close(fd);  // nothing was written, so closing cannot lose anything
  fd = -1;
  detail::openFiles().erase(this);
  buffer = {};
  begin = end = 0;
}

TextFileReader::TextFileReader(std::string path) : state_(std::make_unique<State>()) {
  state_->path = std::move(path);
  state_->fd = detail::openForReading(state_->path);
  detail::openFiles().insert(state_.get());
}

TextFileReader::~TextFileReader() {
  if (state_) state_->close();
}

TextFileReader::TextFileReader(TextFileReader&&) noexcept = default;

TextFileReader& TextFileReader::operator=(TextFileReader&& other) noexcept {
  if (this != &other) {
    if (state_) state_->close();
    state_ = std::move(other.state_);
  }
  return *this;
}

bool TextFileReader::atEnd() { return state_->atEnd(); }
std::string TextFileReader::readLine() { return state_->readLine(); }
std::string TextFileReader::readField() { return std::string(state_->readField()); }
std::string_view TextFileReader::readFieldView() { return state_->readField(); }
void TextFileReader::close() { state_->close(); }
const std::string& TextFileReader::path() const { return state_->path; }

int openFileCount() { return static_cast<int>(detail::openFiles().size()); }

void closeAllFiles() {
  // close() removes the file from the set, so walk a copy.
  const std::vector<detail::OpenFile*> files(detail::openFiles().begin(), detail::openFiles().end());
  for (detail::OpenFile* file : files) file->close();
}

std::vector<std::string> readAllLines(const std::string& path) {
  TextFileReader reader(path);
  std::vector<std::string> lines;
  while (!reader.atEnd()) lines.push_back(reader.readLine());
  reader.close();
  return lines;
}

}  // namespace pel
