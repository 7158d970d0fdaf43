#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <ostream>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/ical/event_text.h"
#include "core/ical/ical_exchange.h"
#include "core/ical/line_rule.h"
#include "core/ical/output_file.h"
#include "core/reminders/reminder_line.h"

namespace pel::ical {

namespace {

using detail::LineKind;

// How many times each line has been seen so far in one file, by its hash: eight bytes a line
// (at most half the table in use), the lines themselves are not kept. Counts above one, which
// only identical lines need, are kept apart.
class CopyCounter {
 public:
  std::size_t next(std::uint64_t hash) {
    if (hash == 0) hash = 1;  // 0 marks a free slot
    if (2 * (used_ + 1) > slots_.size()) grow();
    std::size_t at = hash & (slots_.size() - 1);
    while (slots_[at] != 0) {
      if (slots_[at] == hash) return ++repeats_.try_emplace(hash, 1).first->second;
      at = (at + 1) & (slots_.size() - 1);
    }
    slots_[at] = hash;
    ++used_;
    return 1;
  }

  void prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }

 private:
  void grow() {
    std::vector<std::uint64_t> old(slots_.empty() ? 1024 : 2 * slots_.size(), 0);
    old.swap(slots_);
    for (const std::uint64_t hash : old) {
      if (hash == 0) continue;
      std::size_t at = hash & (slots_.size() - 1);
      while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = hash;
    }
  }

  std::vector<std::uint64_t> slots_;
  std::size_t used_ = 0;
  std::unordered_map<std::uint64_t, std::size_t> repeats_{};
};

// Where the calendar text goes: a stream, or a file replaced only once it is whole.
class CalendarSink {
 public:
  CalendarSink(const std::string& target, std::ostream& out) : out_(out) {
    if (target != "-") file_.emplace(target);
  }
  void write(std::string_view text) {
    if (file_) {
      file_->write(text);
    } else {
      out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
  }
  // False when the stream could not take the text.
  bool finish() {
    if (file_) {
      file_->commit();
      return true;
    }
    out_.flush();
    return static_cast<bool>(out_);
  }

 private:
  std::ostream& out_;
  std::optional<detail::OutputFile> file_;
};

// The lines of a reminder file, read a block at a time: CR LF or LF ends a line, a lone CR is
// data, and the last line may have no end.
class LineReader {
 public:
  explicit LineReader(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      if (errno == ENOENT) throw RuntimeError(error_number::kFileNotFound, path);
      throwSystemError(errno, path);
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(fd_);
      throw RuntimeError(error_number::kPathFileAccessError, path + " is not a regular file");
    }
  }
  ~LineReader() { ::close(fd_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next lines: every whole line of the next block (and the last line, which may have
  // no end), valid until the next call; false at the end.
  bool next(std::vector<std::string_view>& lines) {
    lines.clear();
    while (lines.empty()) {
      if (!atEnd_) fill();
      std::string_view rest = std::string_view(buffer_).substr(at_);
      while (true) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) break;
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        rest.remove_prefix(end + 1);
      }
      at_ = buffer_.size() - rest.size();
      if (atEnd_) {
        if (!rest.empty()) lines.push_back(rest);
        at_ = buffer_.size();
        return !lines.empty();
      }
    }
    return true;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;

  void fill() {
    buffer_.erase(0, at_);
    at_ = 0;
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + kBlock);
    ssize_t got = 0;
    do {
      got = ::read(fd_, buffer_.data() + kept, kBlock);
    } while (got < 0 && errno == EINTR);
    if (got < 0) throwSystemError(errno, path_);
    buffer_.resize(kept + static_cast<std::size_t>(got));
    if (got == 0) atEnd_ = true;
  }

  std::string path_;
  int fd_ = -1;
  std::string buffer_;
  std::size_t at_ = 0;
  bool atEnd_ = false;
};

// Whether two paths name one existing file.
bool sameFile(const std::string& one, std::string_view other) {
  struct stat first {}, second {};
  return ::stat(one.c_str(), &first) == 0 && ::stat(std::string(other).c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

struct LeftOut {
  std::size_t setAside = 0;
  std::size_t daily = 0;
  std::size_t noRule = 0;
  std::size_t total() const { return setAside + daily + noRule; }
};

void countLeftOut(LeftOut& leftOut, std::string_view line, const ReminderProgram& program) {
  if (line.substr(0, reminder::kSetAsideMark.size()) == reminder::kSetAsideMark) {
    ++leftOut.setAside;
  } else if (!program.keepsDailyLines && reminder::kindField(detail::firstRecordOf(line)) == reminder::kDaily) {
    ++leftOut.daily;
  } else {
    ++leftOut.noRule;
  }
}

std::string leftOutText(const LeftOut& leftOut, const ReminderProgram& program) {
  std::string text;
  const auto add = [&](std::size_t count, std::string_view why) {
    if (count == 0) return;
    if (!text.empty()) text += ", ";
    text += std::to_string(count) + " " + std::string(why);
  };
  add(leftOut.setAside, "set aside (xx)");
  add(leftOut.daily, std::string("daily (") + std::string(program.name) + " keeps no daily reminders)");
  add(leftOut.noRule, "due on no date (no date rule fits)");
  return text;
}

}  // namespace

std::string uidOfLine(std::string_view line, const ReminderProgram& program, std::size_t copy) {
  return detail::uidOf(detail::lineHash(line), program, copy);
}

std::optional<ExportedEvent> exportLine(std::string_view line, const ReminderProgram& program, StampTime stamp,
                                        std::size_t copy) {
  const std::uint64_t hash = detail::lineHash(line);
  ExportedEvent event{detail::uidOf(hash, program, copy), std::string(detail::calendarHead())};
  if (!detail::appendEvent(event.calendarText, line, program, detail::stampValue(stamp), hash, copy)) {
    return std::nullopt;
  }
  event.calendarText += detail::calendarTail();
  return event;
}

std::vector<ExportedEvent> exportLines(const std::vector<std::string>& lines, const ReminderProgram& program,
                                       StampTime stamp) {
  std::unordered_map<std::string_view, std::size_t> copies;
  std::vector<ExportedEvent> events;
  for (const std::string& line : lines) {
    const std::size_t copy = ++copies[line];
    if (auto event = exportLine(line, program, stamp, copy)) events.push_back(std::move(*event));
  }
  return events;
}

int exportIcsCommand(const ReminderProgram& program, const std::string& target, std::ostream& out,
                     std::ostream& err) {
  const std::string name(program.name);
  // The export writes its text itself; only a build without the import refuses it too, so
  // that the two options come and go together.
  if (!PEL_HAVE_LIBICAL) {
    err << name << ": " << kNoSupportMessage << '\n';
    return kExchangeFailed;
  }
  try {
    if (target != "-" && (sameFile(target, program.fileName) || sameFile(target, program.backupFileName))) {
      err << name << ": " << target << " is the reminder file or its backup; the calendar goes to another file\n";
      return kExchangeFailed;
    }
    LineReader reader{std::string(program.fileName)};
    CalendarSink sink(target, out);
    const std::string stamp =
        detail::stampValue(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));

    // The text goes out in blocks of about this size: few writes, and memory that does not
    // grow with the file.
    constexpr std::size_t kBlock = 1 << 20;
    std::string block(detail::calendarHead());
    block.reserve(kBlock + 4096);
    CopyCounter copies;
    LeftOut leftOut;
    std::size_t exported = 0;
    std::vector<std::string_view> lines;
    std::vector<std::uint64_t> hashes;
    while (reader.next(lines)) {
      hashes.resize(lines.size());
      for (std::size_t i = 0; i < lines.size(); ++i) hashes[i] = detail::lineHash(lines[i]);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // The counter's table is far larger than the caches: its slot for a line a few
        // lines ahead is fetched while this one is written.
        constexpr std::size_t kAhead = 8;
        if (i + kAhead < lines.size()) copies.prefetch(hashes[i + kAhead]);
        const std::size_t copy = copies.next(hashes[i]);
        if (detail::appendEvent(block, lines[i], program, stamp, hashes[i], copy)) {
          ++exported;
        } else {
          countLeftOut(leftOut, lines[i], program);
        }
        if (block.size() >= kBlock) {
          sink.write(block);
          block.clear();
        }
      }
    }
    block += detail::calendarTail();
    sink.write(block);
    if (!sink.finish()) {
      err << name << ": could not write the calendar to standard output\n";
      return kExchangeFailed;
    }
    err << name << ": exported " << exported << (exported == 1 ? " reminder" : " reminders");
    if (leftOut.total() > 0) {
      err << "; left out " << leftOut.total() << (leftOut.total() == 1 ? " line: " : " lines: ")
          << leftOutText(leftOut, program);
    }
    err << '\n';
    return kExchangeDone;
  } catch (const RuntimeError& error) {
    err << name << ": " << error.what() << '\n';
    return kExchangeFailed;
  }
}

}  // namespace pel::ical
