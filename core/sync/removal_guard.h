#pragma once

#include <optional>
#include <string>

#include "core/sync/mirror.h"
#include "core/sync/sync_plan.h"
#include "core/sync/sync_state.h"

// The sync's guard against a mass removal inferred from an absence. A side that lost all, or
// most, of what the last sync left in it was far more likely wiped, replaced or mixed up with
// another than cleared by hand: a server emptied by a fault, a folder whose contents were
// deleted, a reminder file made afresh by a program start or one from another folder. Carried
// out, such a sync would empty the other side too, and through the folder's sync tool the
// server and every other machine. So it is refused with its reason until the user says, with
// the force option, that the removal is meant.
namespace pel::sync::detail {

inline constexpr const char* kForceDeleteOption = "--force-delete";
// Above this many, losing more than half counts as most.
inline constexpr std::size_t kFewRemovals = 10;

// Whether losing `vanished.gone` of `vanished.held` is all, or most. One-time reminders that the
// purge offers on `today` (yyyymmdd, 0 for none: their month and day before today's) count for
// "all" only, on either side: a purge of the past removes many of them at once, and rightly,
// and every other machine then sees their events go. A file whose every line was retyped in
// place (as many new lines, with the same dates) is not taken for a new file.
bool isMassRemoval(const Vanished& vanished, int today = 0);

// Raises the reason (error 5) when the plan would remove all or most of either side, unless
// forced. The reason names the reminder file and the folder by their whole paths, the side
// that changed, and the commands that force the removal. `fileNow` is the reminder file's fingerprint now,
// `prior` the state of the last sync; a state made for another program's file is refused even when forced.
void refuseMassRemoval(const SyncPlan& plan, const std::optional<SyncState>& prior,
                       const FileFingerprint& fileNow, const SyncPlace& place, const SyncOptions& options);

}  // namespace pel::sync::detail
