#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/agenda/chunked_days.h"
#include "core/agenda/worker_threads.h"

namespace pel::agenda {
namespace {

// The days `from` to before `to` in `chunk`, whose room is used again.
std::string assembled(const DayIndex::Lists& lists, const AgendaWriter& writer, std::size_t from, std::size_t to,
                      std::string chunk = {}) {
  chunk.clear();
  lists.forEachDay(from, to, [&](const Day& day, const std::vector<std::string_view>& tails) {
    writer.appendDay(day, tails, chunk);
  });
  return chunk;
}

// The chunks between the assemblers and the writer: each assembler takes the next chunk not
// yet taken, as long as it lies within the window ahead of the writing.
class ChunkQueue {
 public:
  ChunkQueue(std::size_t count, std::size_t window) : made_(count), window_(std::max<std::size_t>(window, 1)) {}

  // The next chunk to assemble, or none when all are taken or the writing stopped; `room`
  // takes a written chunk's memory, if there is one, as fresh memory costs a fault a page.
  std::optional<std::size_t> take(std::string& room) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopped_ || next_ == made_.size() || next_ < written_ + window_; });
    if (stopped_ || next_ == made_.size()) return std::nullopt;
    if (!spare_.empty()) {
      room = std::move(spare_.back());
      spare_.pop_back();
    }
    return next_++;
  }

  // A written chunk, whose memory the next one may use.
  void giveBack(std::string chunk) {
    const std::lock_guard lock(mutex_);
    spare_.push_back(std::move(chunk));
  }

  void put(std::size_t number, std::string chunk) {
    {
      const std::lock_guard lock(mutex_);
      made_[number] = std::move(chunk);
    }
    changed_.notify_all();
  }

  // Chunk `number` once it is made; the window then moves past it.
  std::string await(std::size_t number) {
    std::string chunk;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return made_[number].has_value() || failure_; });
      if (!made_[number].has_value()) std::rethrow_exception(failure_);
      chunk = std::move(*made_[number]);
      made_[number].reset();
      written_ = number + 1;
    }
    changed_.notify_all();
    return chunk;
  }

  // An assembler failed: the writing stops with its failure.
  void fail(std::exception_ptr failure) {
    {
      const std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::move(failure);
      stopped_ = true;
    }
    changed_.notify_all();
  }

  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<std::string>> made_;
  std::vector<std::string> spare_;
  std::size_t window_;
  std::size_t next_ = 0;
  std::size_t written_ = 0;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace

Chunking chunkingForThisMachine() {
  Chunking chunking;
  chunking.threads = agendaWorkerThreads();
  chunking.window = 2 * chunking.threads;
  return chunking;
}

void writeChunkedDays(const DayIndex::Lists& lists, AgendaWriter& writer, const Chunking& chunking) {
  const std::size_t days = lists.dayCount();
  const std::size_t perChunk = std::max<std::size_t>(chunking.daysPerChunk, 1);
  const std::size_t count = (days + perChunk - 1) / perChunk;
  const auto bounds = [&](std::size_t number) {
    return std::pair{number * perChunk, std::min(days, (number + 1) * perChunk)};
  };
  if (count <= 1 || chunking.threads <= 1) {
    for (std::size_t number = 0; number < count; ++number) {
      const auto [from, to] = bounds(number);
      writer.addAssembled(assembled(lists, writer, from, to));
    }
    return;
  }
  ChunkQueue queue(count, chunking.window);
  const AgendaWriter& reader = writer;
  std::vector<std::thread> assemblers;
  const auto assemble = [&] {
    try {
      std::string room;
      while (const std::optional<std::size_t> number = queue.take(room)) {
        const auto [from, to] = bounds(*number);
        queue.put(*number, assembled(lists, reader, from, to, std::move(room)));
        room = std::string();
      }
    } catch (...) {
      queue.fail(std::current_exception());
    }
  };
  const auto joinAll = [&] {
    queue.stop();
    for (std::thread& assembler : assemblers) assembler.join();
  };
  try {
    for (std::size_t i = 0; i < std::min(chunking.threads, count); ++i) assemblers.emplace_back(assemble);
    for (std::size_t number = 0; number < count; ++number) {
      std::string chunk = queue.await(number);
      writer.addAssembled(chunk);
      queue.giveBack(std::move(chunk));
    }
  } catch (...) {
    joinAll();
    throw;
  }
  joinAll();
}

}  // namespace pel::agenda
