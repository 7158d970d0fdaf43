#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sync/mirror.h"
#include "core/sync/sync_state.h"

// What one sync is to do, worked out from the state of the last sync, the reminder file's lines
// and the folder's event files, before anything is written. Pure: it reads and writes nothing
// itself, so that every case of the mirror can be told from its inputs.
namespace pel::sync::detail {

// How much of what the last sync left a side no longer holds: what the sync would remove from
// the other side.
struct Vanished {
  std::size_t held = 0;  // lines of the file, or events of the folder, at the last sync
  std::size_t gone = 0;  // of them, those gone now
  // Of each one gone, the lines it stood for: the line itself, or the lines of the event.
  std::vector<std::vector<std::string>> goneItems;
  // Of the file: its lines that no event stands for yet, in file order.
  std::vector<std::string> newLines;
};

struct SyncPlan {
  Vanished fromFile;                       // reminder lines the events of the last sync stand for
  Vanished fromFolder;                     // events of the last sync that gave lines
  SyncState next;                          // the state once the plan is carried out
  std::vector<std::string> linesToRemove;  // from the reminder file, one occurrence each
  std::vector<std::string> linesToAppend;
  std::vector<std::pair<std::string, std::string>> filesToWrite;  // event file name, content
  std::vector<std::string> filesToRemove;
};

inline constexpr std::string_view kEventExtension = ".ics";

// The event file's name for a UID: the UID itself, with any character a folder sync tool
// would not keep in a name as '_', and the extension.
std::string eventFileName(std::string_view uid);

// `folder` maps each event file name to its content. What the plan does is also told, change by
// change, in `report`.
SyncPlan planSync(const std::optional<SyncState>& prior, const std::vector<std::string_view>& fileLines,
                  const std::map<std::string, std::string>& folder, const CalendarCodec& codec, SyncReport& report);

}  // namespace pel::sync::detail
