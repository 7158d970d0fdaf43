#include "core/sync/sync_state.h"

#include <cerrno>
#include <charconv>

#include "core/errors/runtime_error.h"
#include "core/sync/folder_files.h"

namespace pel {
namespace {

constexpr std::string_view kHeading = "reminder sync state 1";

}  // namespace

std::uint64_t eventContentHash(std::string_view content) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : content) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string stateText(const SyncState& state) {
  std::string text(kHeading);
  text += '\n';
  char digits[17];
  for (const SyncedEvent& event : state.events) {
    const auto end = std::to_chars(digits, digits + sizeof digits, event.contentHash, 16).ptr;
    text += "E ";
    text.append(digits, end);
    text += ' ';
    text += event.fileName;
    text += '\n';
    for (const std::string& line : event.lines) {
      text += "L ";
      text += line;
      text += '\n';
    }
  }
  return text;
}

std::optional<SyncState> parseStateText(std::string_view text) {
  if (!text.starts_with(kHeading) || text.substr(kHeading.size(), 1) != "\n") return std::nullopt;
  text.remove_prefix(kHeading.size() + 1);
  SyncState state;
  while (!text.empty()) {
    const std::size_t lineFeed = text.find('\n');
    if (lineFeed == std::string_view::npos) return std::nullopt;  // cut short
    const std::string_view line = text.substr(0, lineFeed);
    text.remove_prefix(lineFeed + 1);
    if (line.starts_with("E ")) {
      const std::string_view rest = line.substr(2);
      const std::size_t blank = rest.find(' ');
      if (blank == std::string_view::npos || blank + 1 == rest.size()) return std::nullopt;
      SyncedEvent event;
      const auto [end, problem] = std::from_chars(rest.data(), rest.data() + blank, event.contentHash, 16);
      if (problem != std::errc() || end != rest.data() + blank) return std::nullopt;
      event.fileName = std::string(rest.substr(blank + 1));
      state.events.push_back(std::move(event));
    } else if (line.starts_with("L ") && !state.events.empty()) {
      state.events.back().lines.emplace_back(line.substr(2));
    } else {
      return std::nullopt;
    }
  }
  return state;
}

std::optional<SyncState> readSyncState(const std::string& path) {
  std::string text;
  try {
    text = sync_files::readWhole(path);
  } catch (const RuntimeError& error) {
    if (error.number() == error_number::kFileNotFound) return std::nullopt;
    throw;
  }
  auto state = parseStateText(text);
  if (!state) throw RuntimeError(error_number::kIllegalFunctionCall, path + " is not a sync state");
  return state;
}

void writeSyncState(const std::string& path, const SyncState& state) {
  sync_files::writeAtomically(path, stateText(state), 0600);
}

}  // namespace pel
