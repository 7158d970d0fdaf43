#include "core/sync/removal_guard.h"

#include "core/errors/runtime_error.h"
#include "core/sync/event_edit.h"

namespace pel::detail {
namespace {

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

[[noreturn]] void refuse(const std::string& reason, const std::string& consequence, const SyncPlace& place) {
  throw RuntimeError(error_number::kIllegalFunctionCall,
                     reason + "; nothing was changed. If " + consequence + ", run the sync again with " +
                         kForceDeleteOption + ". Before each rewrite, " + place.reminderPath +
                         " is copied to " + place.backupPath + " (the earlier copies in " + place.backupPath +
                         ".1, .2, ...): copy back from there what was removed by mistake");
}

// How the reminder file came to hold so little of what was synced, as far as its fingerprint
// tells.
std::string whatBecameOfTheFile(const std::optional<SyncState>& prior, const FileFingerprint& fileNow,
                                const SyncPlace& place, const Vanished& vanished) {
  const std::string held = counted(vanished.held, "reminder", "reminders");
  if (fileNow.size == 0) return place.reminderPath + " is empty, and the last sync left " + held + " in it";
  const bool sameBytes = prior && prior->file && prior->file->size == fileNow.size &&
                         prior->file->contentHash == fileNow.contentHash;
  if (vanished.gone == vanished.held && !sameBytes) {
    return place.reminderPath + " holds none of the " + held +
           " the last sync left in it: it is a new file, or not the one that was synced";
  }
  return place.reminderPath + " no longer holds " + std::to_string(vanished.gone) + " of the " + held +
         " the last sync left in it";
}

}  // namespace

bool isMassRemoval(const Vanished& vanished, int today) {
  if (vanished.held == 0 || vanished.gone == 0) return false;
  if (vanished.gone == vanished.held) return true;
  std::size_t past = 0;
  for (const std::string& line : vanished.goneLines) {
    const auto date = event_edit::oneTimeDate(line);
    if (date && date->year * 10000 + date->month * 100 + date->day < today) ++past;
  }
  const std::size_t gone = vanished.gone - past;
  const std::size_t held = vanished.held - past;
  return held > kFewRemovals && gone * 2 > held;
}

void refuseMassRemoval(const SyncPlan& plan, const std::optional<SyncState>& prior,
                       const FileFingerprint& fileNow, const SyncPlace& place, const SyncOptions& options) {
  if (prior && prior->file && prior->file->program != fileNow.program) {
    throw RuntimeError(error_number::kIllegalFunctionCall,
                       "the sync state in " + place.folder + " was made for " + prior->file->program +
                           "'s reminder file, not for " + fileNow.program + "'s; nothing was changed");
  }
  if (options.forceDelete) return;
  if (isMassRemoval(plan.fromFile, options.today)) {
    refuse(whatBecameOfTheFile(prior, fileNow, place, plan.fromFile),
           "their events are to go from " + place.folder + " (and so from the server) too", place);
  }
  if (isMassRemoval(plan.fromFolder)) {
    refuse(place.folder + " no longer holds " +
               (plan.fromFolder.gone == plan.fromFolder.held
                    ? "any of the " + counted(plan.fromFolder.held, "event", "events")
                    : std::to_string(plan.fromFolder.gone) + " of the " +
                          counted(plan.fromFolder.held, "event", "events")) +
               " the last sync left in it",
           "their reminders are to go from " + place.reminderPath + " too", place);
  }
}

}  // namespace pel::detail
