#pragma once

#include <cstddef>

#include "core/agenda/agenda_writer.h"
#include "core/agenda/day_index.h"

namespace pel::agenda {

// How a long agenda is assembled: runs of `daysPerChunk` days, each made into one block of
// text by one of `threads` assemblers, `window` blocks at most made ahead of the writing.
struct Chunking {
  std::size_t daysPerChunk = 8;
  std::size_t threads = 4;
  std::size_t window = 8;
};

// The chunking for `threads` assemblers, each with two chunks ahead of the writing.
Chunking chunkingFor(std::size_t threads);

// Writes every day of `lists` through `writer`, in date order: the days cut into chunks that
// are assembled apart, on threads of their own when there are more threads than one, and
// written one after another as each is ready. The output is the same as writing day by day; memory
// holds the window's chunks, not the whole agenda.
void writeChunkedDays(const DayIndex::Lists& lists, AgendaWriter& writer, const Chunking& chunking);

}  // namespace pel::agenda
