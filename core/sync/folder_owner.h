#pragma once

#include <map>
#include <string>

#include "core/sync/mirror.h"

// One folder serves one program's reminder file. The other program's folder, synced with this
// program's file, would merge the two files both ways, and through the server on every
// machine; undoing that would then look like a mass removal. So a folder that shows it is the
// other program's is refused before anything is written in it: by a sync state made for that
// program's file, or by an event that program wrote. Events of other calendars say neither and
// are welcome.
namespace pel::sync::detail {

// Raises the refusal (error 5) when a sync state in `place.folder` other than `ownStateName` was
// made for another program's reminder file.
void refuseAnotherProgramsState(const SyncPlace& place, const std::string& ownStateName);

// Raises the refusal (error 5) when one of `events` (file name to content, in `place.folder`)
// was written by another program than `place.program.name`.
void refuseAnotherProgramsEvents(const SyncPlace& place, const CalendarCodec& codec,
                                 const std::map<std::string, std::string>& events);

}  // namespace pel::sync::detail
