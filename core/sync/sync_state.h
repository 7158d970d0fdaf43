#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a sync remembers between runs: every event file the folder and the reminder file agreed
// on after the last sync, with a hash of the file's bytes then and the reminder lines it stands
// for there. An event the file could not take is remembered with no lines, so that it is
// reported once, not at every sync.
namespace pel {

struct SyncedEvent {
  std::string fileName;  // "3f2a…@pelmark.ics", inside the folder
  std::uint64_t contentHash = 0;
  std::vector<std::string> lines;
};

struct SyncState {
  std::vector<SyncedEvent> events;
};

// The hash kept for an event file's bytes (64-bit FNV-1a): enough to tell that the file
// changed since it was written or read.
std::uint64_t eventContentHash(std::string_view content);

// The state as a text of lines: a heading, then per event "E <hash> <file name>" followed by
// one "L <line>" for each reminder line. Reminder lines never hold a line feed.
std::string stateText(const SyncState& state);
// Nothing for a text that is no state of this kind (then the sync refuses to guess).
std::optional<SyncState> parseStateText(std::string_view text);

// The state kept at `path`; nothing when there is none yet (the first sync). A file that is no
// state is error 5 naming it.
std::optional<SyncState> readSyncState(const std::string& path);
// Written atomically: the old state stays whole until the new one has replaced it.
void writeSyncState(const std::string& path, const SyncState& state);

}  // namespace pel
