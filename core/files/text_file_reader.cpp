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
#include "core/files/text_file.h"

namespace pel {
namespace {

// Large blocks keep a million-line scan close to the disk's speed; a line longer than a block
// grows the buffer as far as the line needs.
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
constexpr std::size_t kMaxFieldLength = 255;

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
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  std::size_t knownLineEnd = kUnknown;  // see lineEnd()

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
      if (knownLineEnd != kUnknown) knownLineEnd = knownLineEnd >= begin ? knownLineEnd - begin : kUnknown;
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
  // Afterwards the whole line lies in the buffer. Remembered while reads stay in that line:
  // the fields of a very long line would otherwise each scan the rest of it again.
  std::size_t lineEnd() {
    if (knownLineEnd != kUnknown && knownLineEnd >= begin) return knownLineEnd;
    knownLineEnd = findLineEnd();
    return knownLineEnd;
  }

  std::size_t findLineEnd() {
    std::size_t scanned = 0;  // bytes after `begin` already known to hold no LF
    for (;;) {
      const char* from = buffer.data() + begin + scanned;
      const auto* found = static_cast<const char*>(std::memchr(from, '\n', end - begin - scanned));
      if (found != nullptr) return static_cast<std::size_t>(found - buffer.data());
      scanned = end - begin;
      if (!fill()) return end;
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

  // The next field, as a view into the buffer that stays valid until the next read.
  std::string_view readField() {
    requireMore();
    const std::size_t lineEndAt = lineEnd();
    const std::size_t stop = textStop(lineEndAt);
    std::size_t at = begin;
    while (at < stop && buffer[at] == ' ') ++at;

    std::size_t fieldStart = at;
    std::size_t fieldStop = 0;
    std::size_t rest = 0;  // where the search for the field's closing comma starts
    const bool quoted = at < stop && buffer[at] == '"';
    if (quoted) fieldStart = at + 1;
    // The search looks no further than one character past the longest field: what lies beyond
    // only tells that the field is overlong, and a long line must not be searched to its end
    // for each of its fields.
    const std::size_t searchStop = std::min(stop, fieldStart + kMaxFieldLength + 1);
    fieldStop = findIn(quoted ? '"' : ',', fieldStart, searchStop);
    if (fieldStop == searchStop) fieldStop = searchStop < stop ? searchStop : stop;
    if (quoted) {
      // What follows the closing quote, up to the next comma, is dropped.
      rest = fieldStop < stop ? fieldStop + 1 : stop;
    } else {
      rest = fieldStop;
    }

    if (fieldStop - fieldStart > kMaxFieldLength) {
      // An overlong field is cut; the next read goes on from the first character left over.
      begin = fieldStart + kMaxFieldLength;
      return view(fieldStart, begin);
    }
    const std::size_t comma = rest == fieldStop ? fieldStop : findIn(',', rest, stop);
    begin = comma < stop ? comma + 1 : afterLine(lineEndAt);
    return view(fieldStart, fieldStop);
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

}  // namespace pel
