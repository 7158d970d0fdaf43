#include "core/sync/removal_guard.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string_view>

#include "core/errors/runtime_error.h"
#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel::sync::detail {
namespace {

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The path as the user can find it from anywhere: a relative one from the current directory.
std::string wholePath(const std::string& path) {
  if (path.starts_with('/')) return path;
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) return path;
  std::string_view relative = path;
  if (relative.starts_with("./")) relative.remove_prefix(2);
  return std::string(here) + "/" + std::string(relative);
}

// A word the shell reads back as it is: quoted unless it holds only characters it leaves alone.
std::string shellWord(const std::string& word) {
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || text::isDigit(c) ||
           std::string_view("/._-+@:,=%").find(c) != std::string_view::npos;
  });
  if (plain) return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Every refusal of a removal says what was found, that nothing changed, and the commands that
// carry the removal out: the program's own sync, and the script that runs it with the server's.
[[noreturn]] void refuse(const std::string& reason, const std::string& consequence, const SyncPlace& place) {
  const std::string folder = shellWord(wholePath(place.folder));
  const std::string& program = place.program.name;
  const std::string throughScript = syncScriptCommand(program) + kForceDeleteOption + " " + folder;
  throw RuntimeError(error_number::kIllegalFunctionCall,
                     reason + "; nothing was changed. If " + consequence + ", run " + program + " --sync " +
                         folder + " " + kForceDeleteOption + " (or " + throughScript +
                         "). Before each rewrite, " + wholePath(place.program.fileName) + " is copied to " +
                         wholePath(place.program.backupFileName) + " (the earlier copies in " +
                         wholePath(place.program.backupFileName) +
                         ".1, .2, ...): copy back from there what was removed by mistake");
}

// A one-time reminder the purge offers: its month and day before today's, whatever its year.
bool isPastOneTime(const std::string& line, int today) {
  const reminder::Record record = reminder::parseRecord(line);
  return record.kind == reminder::Kind::dated && record.key > 0 && record.year > 0 &&
         record.key < static_cast<double>(today % 10000);
}

bool allPast(const std::vector<std::string>& lines, int today) {
  return !lines.empty() && std::all_of(lines.begin(), lines.end(), [today](const std::string& line) {
    return isPastOneTime(line, today);
  });
}

// Every line of the file retyped where it stood: as many new lines as went, with the same
// date fields ("MMDD YYYY " or "000W WEEK "), and not a file made afresh with its first line.
bool everyLineRetyped(const Vanished& vanished) {
  constexpr std::size_t kDateFields = 10;
  if (vanished.newLines.size() != vanished.goneItems.size()) return false;
  if (vanished.newLines.size() == 1 && vanished.newLines.front() == reminder::kSeedLine) return false;
  std::vector<std::string> before;
  for (const std::vector<std::string>& item : vanished.goneItems) {
    for (const std::string& line : item) before.push_back(line.substr(0, kDateFields));
  }
  std::vector<std::string> after;
  for (const std::string& line : vanished.newLines) after.push_back(line.substr(0, kDateFields));
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  return before == after;
}

// How the reminder file came to hold so little of what was synced, as far as its fingerprint
// tells.
std::string whatBecameOfTheFile(const std::optional<SyncState>& prior, const FileFingerprint& fileNow,
                                const SyncPlace& place, const Vanished& vanished) {
  const std::string held = counted(vanished.held, "reminder", "reminders");
  const std::string file = "the reminder file " + wholePath(place.program.fileName);
  if (fileNow.size == 0) return file + " is empty, and the last sync left " + held + " in it";
  const bool sameBytes = prior && prior->file && prior->file->size == fileNow.size &&
                         prior->file->contentHash == fileNow.contentHash;
  if (vanished.gone == vanished.held && !sameBytes) {
    return file + " holds none of the " + held +
           " the last sync left in it: it is a new file, or not the one that was synced";
  }
  return file + " no longer holds " + std::to_string(vanished.gone) + " of the " + held +
         " the last sync left in it";
}

}  // namespace

bool isMassRemoval(const Vanished& vanished, int today) {
  if (vanished.held == 0 || vanished.gone == 0) return false;
  if (vanished.gone == vanished.held && !everyLineRetyped(vanished)) return true;
  std::size_t past = 0;
  for (const std::vector<std::string>& item : vanished.goneItems) {
    if (allPast(item, today)) ++past;
  }
  const std::size_t gone = vanished.gone - past;
  const std::size_t held = vanished.held - past;
  return held > kFewRemovals && gone * 2 > held;
}

void refuseMassRemoval(const SyncPlan& plan, const std::optional<SyncState>& prior,
                       const FileFingerprint& fileNow, const SyncPlace& place, const SyncOptions& options) {
  if (prior && prior->file && prior->file->program != fileNow.program) {
    throw RuntimeError(error_number::kIllegalFunctionCall, "the sync state in " + wholePath(place.folder) +
                                                               " was made for " + prior->file->program +
                                                               "'s reminder file, not for " +
                                                               fileNow.program + "'s; nothing was changed");
  }
  if (options.forceDelete) return;
  const std::string folder = "the folder " + wholePath(place.folder);
  if (isMassRemoval(plan.fromFile, options.today)) {
    refuse(whatBecameOfTheFile(prior, fileNow, place, plan.fromFile),
           "their events are to go from " + folder + " (and so from the server) too", place);
  }
  if (isMassRemoval(plan.fromFolder, options.today)) {
    refuse(folder + " no longer holds " +
               (plan.fromFolder.gone == plan.fromFolder.held
                    ? "any of the " + counted(plan.fromFolder.held, "event", "events")
                    : std::to_string(plan.fromFolder.gone) + " of the " +
                          counted(plan.fromFolder.held, "event", "events")) +
               " the last sync left in it",
           "their reminders are to go from the reminder file " + wholePath(place.program.fileName) + " too",
           place);
  }
}

}  // namespace pel::sync::detail
