#include "core/agenda/chunked_days.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/concurrency/ordered_pipeline.h"

namespace pel::agenda {

Chunking chunkingFor(std::size_t threads) {
  Chunking chunking;
  chunking.threads = threads;
  // Four threads give a window of 8 chunks, 64 days at the default chunk size.
  chunking.window = 2 * threads;
  return chunking;
}

void writeChunkedDays(const DayIndex::Lists& lists, AgendaWriter& writer, const Chunking& chunking) {
  const std::size_t days = lists.dayCount();
  const std::size_t perChunk = std::max<std::size_t>(chunking.daysPerChunk, 1);
  // No more assemblers than chunks: a day's agenda of a large file is one chunk, which a
  // thread started for it would only wait for.
  const std::size_t chunks = (days + perChunk - 1) / perChunk;
  const std::size_t threads = std::min(chunking.threads, std::max<std::size_t>(chunks, 1));
  std::size_t from = 0;
  const AgendaWriter& reader = writer;
  // A chunk's text is made in the room of a chunk written before: fresh memory costs a fault
  // a page.
  concurrency::orderedPipeline<std::pair<std::size_t, std::size_t>, std::string>(
      threads, chunking.window,
      [&](std::pair<std::size_t, std::size_t>& chunk) {
        if (from == days) return false;
        chunk = {from, std::min(days, from + perChunk)};
        from = chunk.second;
        return true;
      },
      [&](const std::pair<std::size_t, std::size_t>& chunk, std::string& text) {
        text.clear();
        lists.forEachDay(chunk.first, chunk.second,
                         [&](const Day& day, const std::vector<std::string_view>& tails) {
                           reader.appendDay(day, tails, text);
                         });
      },
      [&](const std::string& text) { writer.addAssembled(text); });
}

}  // namespace pel::agenda
