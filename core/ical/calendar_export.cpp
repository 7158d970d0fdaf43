#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <optional>
#include <ostream>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/descriptors.h"
#include "core/files/detail.h"
#include "core/files/text_file.h"
#include "core/ical/event_text.h"
#include "core/ical/ical_exchange.h"
#include "core/ical/line_rule.h"
#include "core/ical/output_file.h"
#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel::ical {

namespace {

using detail::LineKind;

// How many times each line has been seen so far in one file, by its hash: eight bytes a line
// (at most half the table in use), the lines themselves are not kept. Counts above one, which
// only identical lines need, are kept apart. The table lies in huge pages where the system
// allows: a million lines make it larger than the caches, and with small pages nearly every
// look-up would also miss the address cache.
class CopyCounter {
 public:
  std::size_t next(std::uint64_t hash) {
    if (hash == 0) hash = 1;  // 0 marks a free slot
    if (2 * (used_ + 1) > capacity_) grow();
    std::uint64_t* const slots = slotsOf(table_);
    std::size_t at = hash & (capacity_ - 1);
    while (slots[at] != 0) {
      if (slots[at] == hash) return ++repeats_.try_emplace(hash, 1).first->second;
      at = (at + 1) & (capacity_ - 1);
    }
    slots[at] = hash;
    ++used_;
    return 1;
  }

  void prefetch(std::uint64_t hash) const {
    if (capacity_ > 0) __builtin_prefetch(slotsOf(table_) + (hash & (capacity_ - 1)));
  }

 private:
  static std::uint64_t* slotsOf(const pel::detail::LargeBlock& block) {
    return reinterpret_cast<std::uint64_t*>(block.data());
  }

  void grow() {
    const std::size_t oldCapacity = capacity_;
    capacity_ = capacity_ == 0 ? std::size_t{1} << 16 : 2 * capacity_;
    pel::detail::LargeBlock old = std::exchange(table_, pel::detail::LargeBlock(capacity_ * sizeof(std::uint64_t)));
    std::uint64_t* const slots = slotsOf(table_);  // fresh anonymous memory reads as zeros
    const std::uint64_t* const previous = slotsOf(old);
    for (std::size_t i = 0; i < oldCapacity; ++i) {
      const std::uint64_t hash = previous[i];
      if (hash == 0) continue;
      std::size_t at = hash & (capacity_ - 1);
      while (slots[at] != 0) at = (at + 1) & (capacity_ - 1);
      slots[at] = hash;
    }
  }

  pel::detail::LargeBlock table_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::unordered_map<std::uint64_t, std::size_t> repeats_{};
};

// Where the calendar text goes: a stream, or a file replaced only once it is whole.
class CalendarSink {
 public:
  // A file gets at most the permission bits `widestMode`.
  CalendarSink(const std::string& target, unsigned widestMode, std::ostream& out) : out_(out) {
    if (target != "-") file_.emplace(target, widestMode);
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

// A stretch of whole lines of a file, holding its own bytes, with what the export works out
// for each line: its hash and its copy number.
struct LineBlock {
  std::string text;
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
    fd_ = pel::detail::openForReading(path);
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
      const int reason = errno;
      ::close(fd_);
      throwSystemError(reason, path);
    }
    mode_ = status.st_mode & 07777;
  }
  ~LineReader() { ::close(fd_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The file's permission bits.
  unsigned mode() const { return mode_; }

  // The next lines into `block`: every whole line of the next stretch of the file (and the
  // last line, which may have no end), held in the block's own text; false at the end.
  bool next(LineBlock& block) {
    block.lines.clear();
    block.text.clear();
    while (block.lines.empty() && !atEnd_) {
      // A line begun in the stretch before comes first; a line longer than a stretch grows it.
      block.text += carry_;
      carry_.clear();
      const std::size_t kept = block.text.size();
      block.text.resize(kept + kBlock);
      ssize_t got = 0;
      do {
        got = ::read(fd_, block.text.data() + kept, kBlock);
      } while (got < 0 && errno == EINTR);
      if (got < 0) throwSystemError(errno, path_);
      block.text.resize(kept + static_cast<std::size_t>(got));
      if (got == 0) atEnd_ = true;
      std::string_view rest(block.text);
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
        block.text.resize(block.text.size() - rest.size());  // shrinking keeps the lines' bytes in place
      }
    }
    return !block.lines.empty();
  }

 private:
  // Large enough that the formatting threads each get a good share of a stretch.
  static constexpr std::size_t kBlock = 1 << 20;

  std::string path_;
  int fd_ = -1;
  unsigned mode_ = 0;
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


// A few threads kept for the whole export that run the parts of one task at a time while
// the calling thread does other work, so that a block costs a wake-up of each rather than
// new threads.
class WorkerPool {
 public:
  using Work = std::function<void(std::size_t part)>;

  // `threads` threads, or fewer when the system gives fewer; with none, start() runs the
  // whole task itself as one part.
  explicit WorkerPool(std::size_t threads) {
    try {
      for (std::size_t part = 0; part < threads; ++part) threads_.emplace_back([this, part] { serve(part); });
    } catch (const std::system_error&) {
      // Works with the threads it got.
    }
    errors_.resize(parts());
  }
  ~WorkerPool() {
    {
      std::unique_lock lock(mutex_);
      done_.wait(lock, [this] { return pending_ == 0; });
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::size_t parts() const { return std::max<std::size_t>(threads_.size(), 1); }

  // Starts work(0) ... work(parts() - 1), one on each thread; `work` must last until wait().
  void start(const Work& work) {
    if (threads_.empty()) {
      work_ = &work;
      runPart(0);
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      work_ = &work;
      pending_ = threads_.size();
      ++generation_;
    }
    wake_.notify_all();
  }

  // Waits for the task started last; the first exception any part threw is thrown here.
  void wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    work_ = nullptr;
    for (std::exception_ptr& error : errors_) {
      if (error) std::rethrow_exception(std::exchange(error, nullptr));
    }
  }

 private:
  void runPart(std::size_t part) {
    try {
      (*work_)(part);
    } catch (...) {
      errors_[part] = std::current_exception();
    }
  }

  void serve(std::size_t part) {
    std::uint64_t served = 0;
    while (true) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || generation_ != served; });
        if (stopping_) return;
        served = generation_;
      }
      runPart(part);
      const std::lock_guard lock(mutex_);
      if (--pending_ == 0) done_.notify_all();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const Work* work_ = nullptr;
  std::uint64_t generation_ = 0;
  std::size_t pending_ = 0;
  std::vector<std::exception_ptr> errors_;
  bool stopping_ = false;
};

// How many threads format a block: a few are enough for the formatting to keep up with
// writing the text out.
std::size_t formattingThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores, 1, 4);
}

// Part `part` of `parts` of n items: [first, second).
std::pair<std::size_t, std::size_t> shareOf(std::size_t n, std::size_t part, std::size_t parts) {
  return {n * part / parts, n * (part + 1) / parts};
}

// The events of one stretch of lines, formatted by one thread.
struct Piece {
  std::string text;
  std::size_t exported = 0;
  LeftOut leftOut;
};

// The text of a block goes out on a thread of its own while the next block is formatted.
class BackgroundWrite {
 public:
  BackgroundWrite() = default;
  BackgroundWrite(const BackgroundWrite&) = delete;
  BackgroundWrite& operator=(const BackgroundWrite&) = delete;
  ~BackgroundWrite() {
    if (thread_.joinable()) thread_.join();
  }

  // Waits for the write before, then writes the pieces in their order.
  void start(CalendarSink& sink, const std::vector<Piece>& pieces) {
    wait();
    thread_ = std::thread([this, &sink, &pieces] {
      try {
        for (const Piece& piece : pieces) sink.write(piece.text);
      } catch (...) {
        error_ = std::current_exception();
      }
    });
  }

  // Waits for the write under way, and throws what it threw.
  void wait() {
    if (thread_.joinable()) thread_.join();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  std::thread thread_;
  std::exception_ptr error_;
};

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
    if (target != "-" && (files::sameFile(target, std::string(program.fileName)) ||
                          files::sameFile(target, std::string(program.backupFileName)))) {
      err << name << ": " << text::shownSafely(target)
          << " is the reminder file or its backup; the calendar goes to another file\n";
      return kExchangeFailed;
    }
    LineReader reader{std::string(program.fileName)};
    CalendarSink sink(target, reader.mode(), out);
    const std::string stamp =
        detail::stampValue(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));

    // A pipeline of two blocks of lines: while a few threads format one block, each a
    // stretch of its lines into a piece of its own, this thread reads the next block and works
    // out each line's hash and copy number (which depends on every line before it), and a
    // thread of its own writes out the pieces of the block before, in their order. So the text
    // is the same whatever the number of threads, and memory stays that of two blocks
    // whatever the file's size.
    sink.write(detail::calendarHead());
    CopyCounter copyCounter;
    const auto prepare = [&copyCounter](LineBlock& block) {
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
    };
    LineBlock blocks[2];
    std::vector<Piece> pieces[2];
    const LineBlock* formatting = nullptr;
    std::vector<Piece>* formatted = nullptr;
    std::size_t parts = 1;
    const WorkerPool::Work format = [&](std::size_t part) {
      Piece& piece = (*formatted)[part];
      piece.text.clear();
      piece.exported = 0;
      piece.leftOut = {};
      const LineBlock& block = *formatting;
      const auto [from, to] = shareOf(block.lines.size(), part, parts);
      for (std::size_t i = from; i < to; ++i) {
        if (detail::appendEvent(piece.text, block.lines[i], program, stamp, block.hashes[i], block.copies[i])) {
          ++piece.exported;
        } else {
          countLeftOut(piece.leftOut, block.lines[i], program);
        }
      }
    };
    WorkerPool pool(formattingThreads());
    parts = pool.parts();
    for (std::vector<Piece>& set : pieces) set.resize(parts);
    BackgroundWrite writer;
    LeftOut leftOut;
    std::size_t exported = 0;
    bool more = reader.next(blocks[0]);
    if (more) prepare(blocks[0]);
    for (std::size_t turn = 0; more; turn ^= 1) {
      formatting = &blocks[turn];
      formatted = &pieces[turn];
      pool.start(format);
      more = reader.next(blocks[turn ^ 1]);
      if (more) prepare(blocks[turn ^ 1]);
      pool.wait();
      for (const Piece& piece : pieces[turn]) {
        exported += piece.exported;
        leftOut.setAside += piece.leftOut.setAside;
        leftOut.daily += piece.leftOut.daily;
        leftOut.noRule += piece.leftOut.noRule;
      }
      writer.start(sink, pieces[turn]);
    }
    writer.wait();
    sink.write(detail::calendarTail());
    // Whoever gave the stream says why it failed (it knows the system's reason).
    if (!sink.finish()) return kExchangeFailed;
    err << name << ": exported " << exported << (exported == 1 ? " reminder" : " reminders");
    if (leftOut.total() > 0) {
      err << "; left out " << leftOut.total() << (leftOut.total() == 1 ? " line: " : " lines: ")
          << leftOutText(leftOut, program);
    }
    err << '\n';
    return kExchangeDone;
  } catch (const RuntimeError& error) {
    err << name << ": " << text::shownSafely(error.what()) << '\n';
    return kExchangeFailed;
  }
}

}  // namespace pel::ical
