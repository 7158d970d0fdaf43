#include <cstdint>
#include <optional>
#include <unordered_map>
#include <ostream>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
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
  ExportedEvent event{uidOfLine(line, program, copy), std::string(detail::calendarHead())};
  if (!detail::appendEvent(event.calendarText, line, program, detail::stampValue(stamp), event.uid)) {
    return std::nullopt;
  }
  event.calendarText += detail::calendarTail();
  return event;
}

int exportIcsCommand(const ReminderProgram& program, const std::string& target, std::ostream& out,
                     std::ostream& err) {
  const std::string name(program.name);
  if (!icalendarSupported()) {
    err << name << ": " << kNoSupportMessage << '\n';
    return kExchangeFailed;
  }
  try {
    TextFileReader reader{std::string(program.fileName)};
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
    while (!reader.atEnd()) {
      const std::string line = reader.readLine();
      const std::uint64_t hash = detail::lineHash(line);
      const std::size_t copy = copies.next(hash);
      if (detail::appendEvent(block, line, program, stamp, detail::uidOf(hash, program, copy))) {
        ++exported;
      } else {
        countLeftOut(leftOut, line, program);
      }
      if (block.size() >= kBlock) {
        sink.write(block);
        block.clear();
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
