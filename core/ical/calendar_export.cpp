#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "core/concurrency/ordered_pipeline.h"
#include "core/concurrency/thread_policy.h"
#include "core/errors/exit_status.h"
#include "core/errors/runtime_error.h"
#include "core/files/descriptors.h"
#include "core/files/field_split.h"
#include "core/files/output_file.h"
#include "core/files/text_file.h"
#include "core/ical/copy_counter.h"
#include "core/ical/event_text.h"
#include "core/ical/ical_exchange.h"
#include "core/ical/line_rule.h"
#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel::ical {

namespace {

// Where the calendar text goes: a stream, or a file replaced only once it is whole.
class CalendarSink {
 public:
  // A file is made like a copy of the file read on `sourceFd`: never more readable than it.
  CalendarSink(const std::string& target, int sourceFd, const std::string& sourcePath, std::ostream& out)
      : out_(out) {
    if (target != "-")
      file_.emplace(files::outputFile(target, files::copyAttributesOf(sourceFd, sourcePath)));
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
  std::optional<files::WholeFileWriter> file_;
};

// The bytes of the file read at a time: large enough that a block is worth handing to a
// thread, small enough that the blocks under way stay a few megabytes.
constexpr std::size_t kBlock = 1 << 18;
constexpr std::size_t kSmallestStretch = std::size_t{16} << 10;
// An event's text is some six and a half times the bytes of its line (the everyday file's
// events): the room a block's events are formatted into, taken at once.
constexpr std::size_t kEventBytesPerLineByte = 7;

// A stretch of whole lines of a file, holding its own bytes, with what the export works out
// for each line: its hash and its copy number.
struct LineBlock {
  std::size_t firstLine = 1;  // the number of the block's first line in the file
  std::string text;           // the lines' bytes, and room after them
  std::vector<std::string_view> lines;
  std::vector<std::uint64_t> hashes;
  std::vector<std::size_t> copies;
};

// The lines of a reminder file, read a block at a time: CR LF or LF ends a line, a lone CR is
// data, and the last line may have no end.
class LineReader {
 public:
  explicit LineReader(const std::string& path) : path_(path) {
    // Never waits in the open: a named pipe without a writer would hold it for good.
    fd_ = files::openForReading(path);
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
      const int reason = errno;
      ::close(fd_);
      throwSystemError(reason, path);
    }
    size_ = static_cast<std::uintmax_t>(status.st_size);
    // A small file is read in one stretch of its own size: a block's room is cleared when it
    // is first taken, and a few lines' export should not clear and fault in a whole block.
    stretch_ = static_cast<std::size_t>(std::clamp<std::uintmax_t>(size_ + 1, kSmallestStretch, kBlock));
  }
  ~LineReader() { ::close(fd_); }
  LineReader(const LineReader&) = delete;
  std::uintmax_t size() const { return size_; }
  // The bytes read at a time, the most a block holds but for a line longer than that.
  std::size_t stretch() const { return stretch_; }
  LineReader& operator=(const LineReader&) = delete;

  // The file being read.
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // The next lines into `block`: every whole line of the next stretch of the file (and the
  // last line, which may have no end), held in the block's own text; false at the end.
  bool next(LineBlock& block) {
    block.lines.clear();
    while (block.lines.empty() && !atEnd_) {
      // A line begun in the stretch before comes first; a line longer than a stretch grows it.
      // The block's text only grows: a block used again reads into the room it has, without
      // clearing it first.
      const std::size_t kept = carry_.size();
      if (block.text.size() < kept + stretch_) block.text.resize(kept + stretch_);
      carry_.copy(block.text.data(), kept);
      carry_.clear();
      ssize_t got = 0;
      do {
        got = ::read(fd_, block.text.data() + kept, stretch_);
      } while (got < 0 && errno == EINTR);
      if (got < 0) throwSystemError(errno, path_);
      if (got == 0) atEnd_ = true;
      std::string_view rest(block.text.data(), kept + static_cast<std::size_t>(got));
      while (true) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) break;
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        block.lines.push_back(line);
        rest.remove_prefix(end + 1);
      }
      if (atEnd_) {
        if (!rest.empty()) block.lines.push_back(rest);
      } else {
        carry_.assign(rest);
      }
    }
    return !block.lines.empty();
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::uintmax_t size_ = 0;
  std::size_t stretch_ = kBlock;  // the bytes read at a time
  std::string carry_;
  bool atEnd_ = false;
};

struct LeftOut {
  std::size_t setAside = 0;
  std::size_t daily = 0;
  std::size_t noRule = 0;
  std::size_t total() const { return setAside + daily + noRule; }
};

void countLeftOut(LeftOut& leftOut, std::string_view line, const ReminderProgram& program) {
  if (line.substr(0, reminder::kSetAsideMark.size()) == reminder::kSetAsideMark) {
    ++leftOut.setAside;
  } else if (!program.keepsDailyLines &&
             reminder::parseRecord(firstFieldOf(line)).kind == reminder::Kind::daily) {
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

// The events of one block of lines.
struct Piece {
  std::string text;
  std::size_t exported = 0;
  LeftOut leftOut;
  std::string changes;  // the lines an import gives back otherwise, said as the export says them
  bool inNamedZone = false;  // a timed event names the zone, whose rules the calendar must hold
};

// What the export says of a line an import of its event gives back otherwise.
void sayChanged(std::string& changes, const ReminderProgram& program, std::size_t number,
                std::string_view line, const std::string& comesBack) {
  changes += std::string(program.name) + ": an import gives line " + std::to_string(number) + ", \"" +
             text::shownSafely(line) + "\", back as \"" + text::shownSafely(comesBack) + "\"\n";
}

}  // namespace

std::string writingProgram(std::string_view calendarText) {
  // The property as the export writes it, at the start of a line; a server keeps it as it is.
  const std::string mark = std::string(detail::kWriterProperty) + ":";
  for (std::size_t at = calendarText.find(mark); at != std::string_view::npos;
       at = calendarText.find(mark, at + 1)) {
    if (at > 0 && calendarText[at - 1] != '\n') continue;
    const std::size_t start = at + mark.size();
    const std::size_t end = calendarText.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return {};
    return std::string(calendarText.substr(start, end - start));
  }
  return {};
}

std::string uidOfLine(std::string_view line, const ReminderProgram& program, std::size_t copy) {
  return detail::uidOf(detail::lineHash(line), program, copy);
}

std::optional<ExportedEvent> exportLine(std::string_view line, const ReminderProgram& program, StampTime stamp,
                                        std::size_t copy) {
  return exportLineInZone(line, program, stamp, copy, std::nullopt);
}

std::optional<ExportedEvent> exportLineInZone(std::string_view line, const ReminderProgram& program,
                                              StampTime stamp, std::size_t copy,
                                              const std::optional<std::string>& zone) {
  const std::uint64_t hash = detail::lineHash(line);
  const detail::ZoneOnDemand inZone(zone);
  std::string eventText;
  bool inNamedZone = false;
  if (!detail::appendEvent(eventText, line, program, detail::stampValue(stamp), hash, copy, inZone, nullptr,
                           &inNamedZone)) {
    return std::nullopt;
  }
  ExportedEvent event{detail::uidOf(hash, program, copy), std::string(detail::calendarHead())};
  event.calendarText += eventText;
  // The zone's rules after the event, where --export-ics writes them: the event of a line is
  // the same text either way (the conflict resolution tells an unchanged event of the sync by
  // comparing it with the export of its line).
  if (inNamedZone) event.calendarText += inZone.get().vtimezone;
  event.calendarText += detail::calendarTail();
  return event;
}

std::optional<std::string> zoneOfExportedEvent(std::string_view calendarText) {
  return detail::zoneOfEventText(calendarText);
}

int exportIcsCommand(const ReminderProgram& program, const std::string& target, std::ostream& out,
                     std::ostream& err) {
  const std::string name(program.name);
  // The export writes its text itself; only a build without the import refuses it too, so
  // that the two options come and go together.
  if (!PEL_HAVE_LIBICAL) {
    err << name << ": " << kNoSupportMessage << '\n';
    return exit_status::kNotRun;
  }
  try {
    const files::ReminderFilePart part =
        target == "-" ? files::ReminderFilePart::none
                      : files::reminderFilePartAt(target, std::string(program.fileName),
                                                  std::string(program.backupFileName));
    if (part == files::ReminderFilePart::file || part == files::ReminderFilePart::backup) {
      err << name << ": " << text::shownSafely(target)
          << " is the reminder file or its backup; the calendar goes to another file\n";
      return exit_status::kNotRun;
    }
    if (part == files::ReminderFilePart::lock) {
      err << name << ": " << text::shownSafely(target)
          << " is the reminder file's lock; the calendar goes to another file\n";
      return exit_status::kNotRun;
    }
    LineReader reader{std::string(program.fileName)};
    CalendarSink sink(target, reader.fd(), reader.path(), out);
    const std::string stamp =
        detail::stampValue(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    // The local zone, worked out at the first timed line by whichever thread formats it.
    const detail::ZoneOnDemand zone;

    // The file goes through in blocks of lines: this thread (or, for a large file, a few in
    // turn) reads each block and works out each line's hash and copy number, which depends on
    // every line before it; the blocks' events are formatted, for a large file on a few
    // threads at once, and this thread writes them out in the order of the blocks. So the
    // text is the same whatever the number of threads, and memory stays that of a few blocks
    // whatever the file's size.
    sink.write(detail::calendarHead());
    CopyCounter copyCounter(reader.size());
    std::size_t linesRead = 0;
    const auto readBlock = [&](LineBlock& block) {
      if (!reader.next(block)) return false;
      block.firstLine = linesRead + 1;
      linesRead += block.lines.size();
      const std::size_t n = block.lines.size();
      block.hashes.resize(n);
      block.copies.resize(n);
      for (std::size_t i = 0; i < n; ++i) block.hashes[i] = detail::lineHash(block.lines[i]);
      for (std::size_t i = 0; i < n; ++i) {
        // The counter's table is far larger than the caches: its slot for a line a few lines
        // ahead is fetched while this one is counted.
        constexpr std::size_t kAhead = 16;
        if (i + kAhead < n) copyCounter.prefetch(block.hashes[i + kAhead]);
        block.copies[i] = copyCounter.next(block.hashes[i]);
      }
      return true;
    };
    const auto format = [&](const LineBlock& block, Piece& piece) {
      piece.text.clear();
      // Room for all of the block's events at once, kept for the next block, instead of
      // growing and copying the text as it fills.
      piece.text.reserve(kEventBytesPerLineByte * reader.stretch());
      piece.exported = 0;
      piece.leftOut = {};
      piece.changes.clear();
      piece.inNamedZone = false;
      std::optional<std::string> comesBack;
      for (std::size_t i = 0; i < block.lines.size(); ++i) {
        if (detail::appendEvent(piece.text, block.lines[i], program, stamp, block.hashes[i], block.copies[i],
                                zone, &comesBack, &piece.inNamedZone)) {
          ++piece.exported;
          if (comesBack) sayChanged(piece.changes, program, block.firstLine + i, block.lines[i], *comesBack);
        } else {
          countLeftOut(piece.leftOut, block.lines[i], program);
        }
      }
    };
    LeftOut leftOut;
    std::size_t exported = 0;
    bool inNamedZone = false;
    const auto write = [&](const Piece& piece) {
      sink.write(piece.text);
      inNamedZone = inNamedZone || piece.inNamedZone;
      // Said as the blocks go out, so that memory stays that of a few blocks however many
      // lines change.
      err << piece.changes;
      exported += piece.exported;
      leftOut.setAside += piece.leftOut.setAside;
      leftOut.daily += piece.leftOut.daily;
      leftOut.noRule += piece.leftOut.noRule;
    };
    const std::size_t threads = concurrency::threadsFor(reader.size());
    concurrency::orderedPipeline<LineBlock, Piece>(threads, threads + 2, readBlock, format, write);
    // The zone's rules once, after the events: the calendar goes out as the file is read, and
    // only its end knows whether a timed line named the zone. iCalendar sets no order among a
    // calendar's components, and readers look a TZID up in the whole calendar.
    if (inNamedZone) sink.write(zone.get().vtimezone);
    sink.write(detail::calendarTail());
    // Whoever gave the stream says why it failed (it knows the system's reason).
    if (!sink.finish()) return exit_status::kNotRun;
    err << name << ": exported " << exported << (exported == 1 ? " reminder" : " reminders");
    if (leftOut.total() > 0) {
      err << "; left out " << leftOut.total() << (leftOut.total() == 1 ? " line: " : " lines: ")
          << leftOutText(leftOut, program);
    }
    err << '\n';
    return exit_status::kSucceeded;
  } catch (const RuntimeError& error) {
    err << name << ": " << text::shownSafely(error.what()) << '\n';
    return exit_status::kNotRun;
  }
}

}  // namespace pel::ical
