/*
 * Turns the record of the last sync into line-based text and back, and keeps it in a file.
 * stateText writes a heading, the optional F and Z lines, then each event as an E or X line
 * followed by its own L, K and U lines, and last an N line with the event count. parseStateText
 * accepts this order or refuses the whole text, so a change to one must be matched in the other.
 * readSyncState and writeSyncState add the file access around the two, and a missing file reads as
 * no state, while a damaged one is an error.
 */
#include "core/sync/sync_state.h"

#include <cerrno>
#include <charconv>
#include <utility>

#include "core/errors/runtime_error.h"
#include "core/sync/folder_files.h"

namespace pel {
namespace {

// Still read, no longer written. It must stay as long as kHeading, whose size parseStateText uses
// to skip either heading.
constexpr std::string_view kFirstHeading = "reminder sync state 1";
constexpr std::string_view kHeading = "reminder sync state 2";

void appendHex(std::string& text, std::uint64_t value) {
  // A 64-bit value has at most 16 hex digits, and to_chars adds no terminator, hence the append by
  // range.
  char digits[17];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  text.append(digits, end);
}

template <typename Number>
bool parseNumber(std::string_view text, Number& value, int base) {
  // The number must fill the whole text: in base 10 "12" parses, while "12x", "-1" for an unsigned
  // type and a value too large for Number are refused.
  if (text.empty()) return false;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return problem == std::errc() && end == text.data() + text.size();
}

// "<word> <rest>": the first word and what follows its blank; nothing without a blank or a rest.
std::optional<std::pair<std::string_view, std::string_view>> firstWord(std::string_view text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos || blank == 0 || blank + 1 == text.size()) return std::nullopt;
  return std::pair{text.substr(0, blank), text.substr(blank + 1)};
}

// Reads "<program> <size> <hash>", the size in decimal and the hash in hex: "p 120 af" gives 120
// and 175. The program must hold no blank, since the first one ends it.
std::optional<FileFingerprint> parseFingerprint(std::string_view text) {
  const auto program = firstWord(text);
  if (!program) return std::nullopt;
  const auto size = firstWord(program->second);
  FileFingerprint file;
  file.program = std::string(program->first);
  if (!size || !parseNumber(size->first, file.size, 10) || !parseNumber(size->second, file.contentHash, 16)) {
    return std::nullopt;
  }
  return file;
}

}  // namespace

// 64-bit FNV-1a. The results are stored in the state file, so with other constants or another
// order of steps no stored hash would match its unchanged content.
std::uint64_t eventContentHash(std::string_view content) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : content) {
    // Without the cast, a byte above 127 would be sign-extended where char is signed and change
    // the upper bits too.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string stateText(const SyncState& state) {
  std::string text(kHeading);
  text += '\n';
  if (state.file) {
    text += "F " + state.file->program + " " + std::to_string(state.file->size) + " ";
    appendHex(text, state.file->contentHash);
    text += '\n';
  }
  // A zone is one line: TZ could hold anything, but no line end.
  if (state.zone && !state.zone->empty() && state.zone->find('\n') == std::string::npos)
    text += "Z " + *state.zone + "\n";
  for (const SyncedEvent& event : state.events) {
    text += event.fromElsewhere ? "X " : "E ";
    appendHex(text, event.contentHash);
    text += ' ';
    text += event.fileName;
    text += '\n';
    for (const std::string& line : event.lines) {
      text += "L ";
      text += line;
      text += '\n';
    }
    for (const std::string& line : event.keptLines) {
      text += "K ";
      text += line;
      text += '\n';
    }
    for (const std::string& uid : event.uids) {
      text += "U ";
      text += uid;
      text += '\n';
    }
  }
  // Written last, so that its presence shows that the text was not cut at a line end.
  text += "N " + std::to_string(state.events.size()) + "\n";
  return text;
}

std::optional<SyncState> parseStateText(std::string_view text) {
  const auto headed = [&text](std::string_view heading) {
    return text.starts_with(heading) && text.substr(heading.size(), 1) == "\n";
  };
  const bool firstVersion = headed(kFirstHeading);
  if (!firstVersion && !headed(kHeading)) return std::nullopt;
  text.remove_prefix(kHeading.size() + 1);
  SyncState state;
  bool closed = false;
  while (!text.empty()) {
    const std::size_t lineFeed = text.find('\n');
    if (lineFeed == std::string_view::npos || closed)
      return std::nullopt;  // cut short, or more after the end
    const std::string_view line = text.substr(0, lineFeed);
    text.remove_prefix(lineFeed + 1);
    // The file name comes after the hash and runs to the line's end, so it may contain blanks: "E
    // af a b.ics" gives the name "a b.ics".
    if (line.starts_with("E ") || (!firstVersion && line.starts_with("X "))) {
      const auto parts = firstWord(line.substr(2));
      SyncedEvent event;
      event.fromElsewhere = line.starts_with("X ");
      if (!parts || !parseNumber(parts->first, event.contentHash, 16)) return std::nullopt;
      event.fileName = std::string(parts->second);
      state.events.push_back(std::move(event));
    } else if (line.starts_with("L ") && !state.events.empty()) {
      state.events.back().lines.emplace_back(line.substr(2));
    } else if (!firstVersion && line.starts_with("K ") && !state.events.empty()) {
      state.events.back().keptLines.emplace_back(line.substr(2));
    } else if (!firstVersion && line.starts_with("U ") && !state.events.empty()) {
      state.events.back().uids.emplace_back(line.substr(2));
    } else if (!firstVersion && line.starts_with("F ") && !state.file && state.events.empty()) {
      state.file = parseFingerprint(line.substr(2));
      if (!state.file) return std::nullopt;
    } else if (!firstVersion && line.starts_with("Z ") && line.size() > 2 && !state.zone &&
               state.events.empty()) {
      state.zone = std::string(line.substr(2));
    } else if (!firstVersion && line.starts_with("N ")) {
      std::size_t count = 0;
      // After two events only "N 2" is accepted.
      if (!parseNumber(line.substr(2), count, 10) || count != state.events.size()) return std::nullopt;
      closed = true;
    } else {
      return std::nullopt;
    }
  }
  if (!firstVersion && !closed) return std::nullopt;
  return state;
}

std::optional<SyncState> readSyncState(const std::string& path) {
  std::string text;
  try {
    text = sync_files::readWhole(path);
  } catch (const RuntimeError& error) {
    // Only a missing file means that there was no sync before. Other failures go on to the caller,
    // so that an unreadable state is not taken for a first sync.
    if (error.number() == error_number::kFileNotFound) return std::nullopt;
    throw;
  }
  auto state = parseStateText(text);
  if (!state) {
    // A state cut short would take every event after the cut for new, or for removed.
    throw RuntimeError(
        error_number::kIllegalFunctionCall,
        path +
            " is damaged or no sync state; nothing was changed (with it removed, the next sync "
            "merges both sides as a first sync does, removing nothing)");
  }
  return state;
}

void writeSyncState(const std::string& path, const SyncState& state) {
  sync_files::writeAtomically(path, stateText(state), files::newFileAttributes(0600));
}

}  // namespace pel
