#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a sync remembers between runs: every event file the folder and the reminder file agreed
// on after the last sync, with a hash of the file's bytes then and the reminder lines it stands
// for there. An event the file could not take is remembered with no lines, so that it is
// reported once, not at every sync. The state also names the program whose file it mirrors and
// the size and hash of that file as the sync left it, so that another program's file, or a
// file that is no longer the one that was synced, is told apart from one whose reminders the
// user removed.
namespace pel {

struct SyncedEvent {
  std::string fileName;  // "3f2a…@pelmark.ics", inside the folder
  std::uint64_t contentHash = 0;
  std::vector<std::string> lines;
  // Written or changed by another calendar: changed only in place from then on.
  bool fromElsewhere = false;
  // Lines the event still gives that the file holds no more and is not to get back: a line
  // the user deleted that cannot be taken out of the event alone, or every line of a second
  // file holding an event the folder has already. Reported once, and not brought back while
  // the event still gives them, also when another calendar changes the rest of it.
  std::vector<std::string> keptLines{};
  // The UIDs the file holds that its name does not tell (a file the folder's sync tool named),
  // so that no new event is given one of them.
  std::vector<std::string> uids{};
};

// The reminder file as a sync left it.
struct FileFingerprint {
  std::string program;  // "pelmark"
  std::uint64_t size = 0;
  std::uint64_t contentHash = 0;
};

struct SyncState {
  std::optional<FileFingerprint> file;  // none in a state written before fingerprints were kept
  std::vector<SyncedEvent> events;
  // The time zone the lines of other calendars' timed events were made in ("Europe/Berlin");
  // none in a state written before zones were kept, or by a mapping that needs none.
  std::optional<std::string> zone;
};

// The hash kept for an event file's bytes (64-bit FNV-1a): enough to tell that the file
// changed since it was written or read.
std::uint64_t eventContentHash(std::string_view content);

// The state as a text of lines: a heading, "F <program> <size> <hash>" for the reminder file,
// "Z <zone>" for the time zone, then per event "E <hash> <file name>" ("X" for an event from
// elsewhere) followed by one "L <line>" for each reminder line, one "K <line>" for each kept
// line and one "U <uid>" for each UID kept, and last "N <number of events>". Reminder lines
// never hold a line feed. The closing count tells a whole state from one cut short at a line
// end.
std::string stateText(const SyncState& state);
// Nothing for a text that is no state of this kind, or one cut short (then the sync refuses
// to guess). The first version's states, without a file line and a closing count, are read
// as they are.
std::optional<SyncState> parseStateText(std::string_view text);

// The state kept at `path`; nothing when there is none yet (the first sync). A file that is no
// state is error 5 naming it.
std::optional<SyncState> readSyncState(const std::string& path);
// Written atomically: the old state stays whole until the new one has replaced it.
void writeSyncState(const std::string& path, const SyncState& state);

}  // namespace pel
