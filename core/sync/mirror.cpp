#include "core/sync/mirror.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "core/errors/runtime_error.h"
#include "core/files/temporary_files.h"
#include "core/files/text_file.h"
#include "core/sync/folder_files.h"
#include "core/sync/folder_owner.h"
#include "core/sync/line_counts.h"
#include "core/sync/removal_guard.h"
#include "core/sync/sync_plan.h"
#include "core/sync/sync_state.h"
#include "core/text/text.h"

namespace pel {
namespace {

using sync::detail::kEventExtension;
using sync::detail::LineCounts;
using sync::detail::takeOne;
// How often the removing rewrite starts again from a fresh read when another program changed
// the file between the read and the rewrite.
constexpr int kRewriteAttempts = 5;

// The name under which the removing rewrite sets its result aside for a moment, in the folder.
constexpr std::string_view kRewriteAside = ".rewrite-aside";

std::string inFolder(const std::string& folder, std::string_view name) {
  return folder + "/" + std::string(name);
}

bool fileExists(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return true;
  if (errno != ENOENT) throwSystemError(errno, path);
  return false;
}

// Removes one occurrence of each line from the file, backed up first, through the rewrite
// that keeps what other programs appended meanwhile. When another program changed the file in
// any other way between the read and the rewrite (or held its lock too long), the rewrite
// starts again from a fresh read: the sync's own result is never left beside the file.
void removeLines(const SyncPlace& place, const std::vector<std::string>& lines) {
  // Refused before anything is written when the file cannot be replaced without loss (hard
  // links, another owner, an unwritable folder).
  requireReplaceable(place.program.fileName);
  backUpFile(place.program.fileName, place.program.backupFileName);
  const std::string asidePath = inFolder(place.folder, kRewriteAside);
  for (int attempt = 1;; ++attempt) {
    LineList list = LineList::load(place.program.fileName);
    LineCounts wanted;
    for (const std::string& line : lines) ++wanted[line];
    for (std::size_t index = 0; index < list.size(); ++index) {
      if (takeOne(wanted, list[index])) list.drop(index);
    }
    const MergedRewrite outcome = rewriteLineListMerging(place.program.fileName, list, asidePath);
    if (!outcome.setAside) return;
    sync_files::removeIfThere(outcome.asidePath);
    if (outcome.why == MergedRewrite::Aside::failed) {
      throw RuntimeError(error_number::kPathFileAccessError, place.program.fileName + ": " + outcome.failure);
    }
    if (attempt == kRewriteAttempts) {
      throw RuntimeError(error_number::kPathFileAccessError,
                         place.program.fileName + " kept changing while the sync removed lines");
    }
  }
}

// What only a sync of this file writes in the folder and removes again before it ends: the
// temporary files of its event files and of its state, and the removing rewrite's set-aside
// (".rewrite-aside", ".rewrite-aside.1", ...) with its temporary files.
bool isLeftOverOfASync(std::string_view name, std::string_view stateName) {
  if (name.starts_with('.') && name.size() > 8) {
    const std::string_view base = name.substr(1, name.size() - 8);
    const bool ownBase = base.ends_with(kEventExtension) || base == stateName || base == kRewriteAside;
    if (ownBase && files::isTemporaryNameOf(name, base)) return true;
  }
  if (name == kRewriteAside) return true;
  if (!name.starts_with(kRewriteAside) || name.size() < kRewriteAside.size() + 2 ||
      name[kRewriteAside.size()] != '.') {
    return false;
  }
  const std::string_view number = name.substr(kRewriteAside.size() + 1);
  return text::isDigits(number);
}

bool folderIsThere(const std::string& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) == 0) return S_ISDIR(status.st_mode);
  if (errno != ENOENT) throwSystemError(errno, folder);
  return false;
}

// The folder's event files by name, with their contents.
std::map<std::string, std::string> eventFilesIn(const std::string& folder) {
  std::map<std::string, std::string> events;
  for (const std::string& name : sync_files::filesEndingWith(folder, kEventExtension)) {
    events.emplace(name, sync_files::readWhole(inFolder(folder, name)));
  }
  return events;
}

// The reminder file as it is now; a missing one as an empty one.
FileFingerprint fingerprintOf(const SyncPlace& place) {
  std::string content;
  if (fileExists(place.program.fileName)) content = sync_files::readWhole(place.program.fileName);
  return FileFingerprint{place.program.name, content.size(), eventContentHash(content)};
}

bool sameFingerprint(const std::optional<FileFingerprint>& a, const std::optional<FileFingerprint>& b) {
  if (!a || !b) return !a && !b;
  return a->program == b->program && a->size == b->size && a->contentHash == b->contentHash;
}

bool sameState(const SyncState& a, const SyncState& b) {
  if (!sameFingerprint(a.file, b.file) || a.zone != b.zone || a.events.size() != b.events.size())
    return false;
  for (std::size_t i = 0; i < a.events.size(); ++i) {
    const SyncedEvent& x = a.events[i];
    const SyncedEvent& y = b.events[i];
    if (x.fileName != y.fileName || x.contentHash != y.contentHash || x.lines != y.lines ||
        x.fromElsewhere != y.fromElsewhere || x.keptLines != y.keptLines || x.uids != y.uids) {
      return false;
    }
  }
  return true;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::string syncStateName(std::string_view reminderFileName) {
  return "." + std::string(reminderFileName) + ".sync";
}

SyncReport syncReminderFile(const SyncPlace& place, const CalendarCodec& codec, const SyncOptions& options) {
  const std::string fileName = place.program.fileName.substr(place.program.fileName.rfind('/') + 1);
  const std::string stateName = syncStateName(fileName);
  const std::string statePath = inFolder(place.folder, stateName);
  // The other program's folder is refused before anything is written in it, the lock
  // included. A folder this file was synced with before is checked again below, under the lock.
  if (folderIsThere(place.folder)) {
    sync::detail::refuseAnotherProgramsState(place, stateName);
    if (!fileExists(statePath))
      sync::detail::refuseAnotherProgramsEvents(place, codec, eventFilesIn(place.folder));
  }
  sync_files::ensureFolder(place.folder);
  // The lock lies beside the state, in the folder, under a name the folder's sync tool ignores.
  const FileLock syncLock(inFolder(place.folder, fileName + ".sync"), options.lockWait);
  if (syncLock.busy()) {
    throw RuntimeError(error_number::kPathFileAccessError,
                       "another sync of " + place.program.fileName + " with " + place.folder +
                           " is running; nothing was changed, try again once it ended",
                       EWOULDBLOCK);
  }
  // A sync ended by a kill left its temporary files; no sync of this file writes now.
  sync_files::removeLeftOvers(place.folder, [stateName = syncStateName(fileName)](std::string_view name) {
    return isLeftOverOfASync(name, stateName);
  });
  const std::optional<SyncState> prior = readSyncState(statePath);

  std::optional<LineList> loaded;
  if (fileExists(place.program.fileName)) {
    loaded = LineList::load(place.program.fileName);
  } else if (prior && !prior->events.empty()) {
    // Not "every reminder was removed": that would empty the calendar on every machine.
    throwSystemError(ENOENT, place.program.fileName);
  }
  std::vector<std::string_view> fileLines;
  if (loaded) {
    fileLines.reserve(loaded->size());
    for (std::size_t index = 0; index < loaded->size(); ++index) fileLines.push_back((*loaded)[index]);
  }

  const std::map<std::string, std::string> folderNow = eventFilesIn(place.folder);
  // Events the other program wrote may arrive from the server too (its file synced into the
  // same calendar on another machine): they are not taken into this file.
  sync::detail::refuseAnotherProgramsEvents(place, codec, folderNow);

  SyncReport report;
  sync::detail::SyncPlan plan = sync::detail::planSync(prior, fileLines, folderNow, codec, report);
  sync::detail::refuseMassRemoval(plan, prior, fingerprintOf(place), place, options);

  // What is written is no more readable than the reminder file it comes from.
  const files::FileAttributes eventAttributes = files::copyAttributesOfFile(place.program.fileName, 0666);
  // The reminder file first: should that fail, the folder and the state are as they were and
  // the next sync finds the same work again.
  if (!plan.linesToRemove.empty()) removeLines(place, plan.linesToRemove);
  appendLines(place.program.fileName, plan.linesToAppend);
  // Held over the whole batch, so that each event file's write finds the signals guarded
  // already instead of guarding them anew.
  const files::TemporaryFileGuard removedOnSignal;
  const files::FileSizeSignalIgnored sizeLimitReported;
  for (const auto& [name, content] : plan.filesToWrite) {
    sync_files::writeAtomically(inFolder(place.folder, name), content, eventAttributes,
                                files::Flush::leftToCaller);
  }
  for (const std::string& name : plan.filesToRemove) sync_files::removeIfThere(inFolder(place.folder, name));
  // The event files are on disk before the state that names them.
  if (!plan.filesToWrite.empty() || !plan.filesToRemove.empty()) sync_files::flushFileSystem(place.folder);
  plan.next.file = fingerprintOf(place);
  if (!prior || !sameState(*prior, plan.next)) writeSyncState(statePath, plan.next);
  return report;
}

std::string syncScriptCommand(std::string_view program) {
  constexpr std::string_view kScript = "pelmark-sync";
  const bool namedAfter = kScript.starts_with(std::string(program) + "-");
  return std::string(kScript) + " " + (namedAfter ? std::string() : "--" + std::string(program) + " ");
}

std::string syncReportText(const SyncReport& report, const SyncPlace& place, std::string_view programName) {
  std::string text;
  const auto list = [&text](std::string_view heading, const std::vector<SyncReport::Change>& changes,
                            bool nameFirst) {
    for (const SyncReport::Change& change : changes) {
      text += heading;
      if (nameFirst || change.line.empty()) {
        text += pel::text::shownSafely(change.fileName);
        if (!change.line.empty()) text += "  " + pel::text::shownSafely(change.line);
      } else {
        text += pel::text::shownSafely(change.line) + "  (" + pel::text::shownSafely(change.fileName) + ")";
      }
      text += '\n';
    }
  };
  const std::string folder = pel::text::shownSafely(place.folder);
  const std::string file = pel::text::shownSafely(place.program.fileName);
  list("Added to " + folder + ": ", report.eventsWritten, true);
  list("Removed from " + folder + ": ", report.eventsRemoved, true);
  list("Added to " + file + ": ", report.linesAdded, false);
  list("Removed from " + file + ": ", report.linesRemoved, false);
  list("Changed in " + folder + ": ", report.eventsChanged, true);
  if (report.zoneChange) {
    text += "Time zone: the lines of other calendars' timed events were made in " +
            pel::text::shownSafely(report.zoneChange->from) + " and are now made in " +
            pel::text::shownSafely(report.zoneChange->to) + "; " +
            plural(report.zoneChange->replaced, "line was", "lines were") + " replaced by " +
            (report.zoneChange->replaced == 1 ? "its time" : "their times") + " there\n";
  }
  for (const std::string& kept : report.kept) text += "Kept: " + pel::text::shownSafely(kept) + '\n';
  for (const std::string& problem : report.notTaken)
    text += "Not taken: " + pel::text::shownSafely(problem) + '\n';
  text += std::string(programName) + " --sync " + folder + ": " +
          plural(report.eventsWritten.size(), "event", "events") + " added to and " +
          std::to_string(report.eventsRemoved.size()) + " removed from " + folder + "; " +
          plural(report.linesAdded.size(), "line", "lines") + " added to and " +
          std::to_string(report.linesRemoved.size()) + " removed from " + file + "; " +
          plural(report.eventsInStep, "event", "events") + " in step";
  if (report.linesLeftAlone > 0) {
    text += "; " + plural(report.linesLeftAlone, "line", "lines") + " iCalendar cannot carry left as " +
            (report.linesLeftAlone == 1 ? "it is" : "they are");
  }
  if (!report.eventsChanged.empty()) {
    text += "; " + plural(report.eventsChanged.size(), "change", "changes") + " made in place in " + folder;
  }
  if (!report.notTaken.empty())
    text += "; " + plural(report.notTaken.size(), "event", "events") + " not taken";
  text += '\n';
  return text;
}

}  // namespace pel
