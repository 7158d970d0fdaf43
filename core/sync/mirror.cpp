#include "core/sync/mirror.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "core/sync/folder_files.h"
#include "core/sync/sync_state.h"

namespace pel {
namespace {

constexpr std::string_view kEventExtension = ".ics";
// How often the removing rewrite starts again from a fresh read when another program changed
// the file between the read and the rewrite.
constexpr int kRewriteAttempts = 5;

std::string inFolder(const std::string& folder, std::string_view name) {
  return folder + "/" + std::string(name);
}

bool fileExists(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return true;
  if (errno != ENOENT) throwSystemError(errno, path);
  return false;
}

// The characters a sync tool keeps in a file name as they are; any other character of a UID
// becomes '_' in the name (the UID inside the file stays as it is).
bool keptInFileName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '-' || c == '+' || c == '@';
}

std::string eventFileName(std::string_view uid) {
  std::string name;
  for (const char c : uid) name += keptInFileName(c) ? c : '_';
  if (name.empty() || name.starts_with('.')) name.insert(0, "event");
  return name + std::string(kEventExtension);
}

// Counts of line texts, for the multiset comparisons of the sync.
using LineCounts = std::unordered_map<std::string_view, std::size_t>;

bool takeOne(LineCounts& counts, std::string_view line) {
  const auto found = counts.find(line);
  if (found == counts.end() || found->second == 0) return false;
  --found->second;
  return true;
}

// An event file in the folder that the state does not know as it is now: new from the server,
// or changed there since the last sync.
struct IncomingEvent {
  std::string fileName;
  const std::string* content = nullptr;
  std::vector<std::string> oldLines;  // of a changed event, the lines it gave that the file still has
  EventsRead read;
  bool adopted = false;  // the file already holds the line this event stands for
};

struct Plan {
  SyncState next;
  std::vector<std::string> linesToRemove;  // one occurrence each
  std::vector<std::string> linesToAppend;
  std::vector<std::pair<std::string, std::string>> filesToWrite;  // name, content
  std::vector<std::string> filesToRemove;
};

// Removes one occurrence of each line from the file, backed up first, through the rewrite
// that keeps what other programs appended meanwhile. When another program changed the file in
// any other way between the read and the rewrite (or held its lock too long), the rewrite
// starts again from a fresh read: the sync's own result is never left beside the file.
void removeLines(const SyncPlace& place, const std::vector<std::string>& lines) {
  // Refused before anything is written when the file cannot be replaced without loss (hard
  // links, another owner, an unwritable folder).
  requireReplaceable(place.reminderPath);
  backUpFile(place.reminderPath, place.backupPath);
  const std::string asidePath = inFolder(place.folder, ".rewrite-aside");
  for (int attempt = 1;; ++attempt) {
    LineList list = LineList::load(place.reminderPath);
    LineCounts wanted;
    for (const std::string& line : lines) ++wanted[line];
    for (std::size_t index = 0; index < list.size(); ++index) {
      if (takeOne(wanted, list[index])) list.drop(index);
    }
    const MergedRewrite outcome = rewriteLineListMerging(place.reminderPath, list, asidePath);
    if (!outcome.setAside) return;
    sync_files::removeIfThere(outcome.asidePath);
    if (outcome.why == MergedRewrite::Aside::failed) {
      throw RuntimeError(error_number::kPathFileAccessError, place.reminderPath + ": " + outcome.failure);
    }
    if (attempt == kRewriteAttempts) {
      throw RuntimeError(error_number::kPathFileAccessError,
                         place.reminderPath + " kept changing while the sync removed lines");
    }
  }
}

// Takes back one planned removal of `line`; whether there was one.
bool cancelRemoval(Plan& plan, SyncReport& report, const std::string& line) {
  const auto planned = std::find(plan.linesToRemove.begin(), plan.linesToRemove.end(), line);
  if (planned == plan.linesToRemove.end()) return false;
  plan.linesToRemove.erase(planned);
  const auto reported = std::find_if(report.linesRemoved.begin(), report.linesRemoved.end(),
                                     [&line](const SyncReport::Change& change) { return change.line == line; });
  if (reported != report.linesRemoved.end()) report.linesRemoved.erase(reported);
  return true;
}

Plan planSync(const std::optional<SyncState>& prior,
              const std::vector<std::string_view>& fileLines, const std::map<std::string, std::string>& folderNow,
              const CalendarCodec& codec, SyncReport& report) {
  Plan plan;
  LineCounts unclaimed;  // lines of the file no event stands for (yet)
  for (const std::string_view line : fileLines) ++unclaimed[line];
  // What the file will hold of each line text once the plan is carried out.
  std::unordered_map<std::string, long> willHold;
  for (const std::string_view line : fileLines) ++willHold[std::string(line)];
  std::set<std::string> namesKnown;  // folder files the state accounted for
  std::vector<IncomingEvent> incoming;

  // What became of each event of the last sync.
  if (prior) {
    for (const SyncedEvent& event : prior->events) {
      std::vector<std::string> present;
      bool someGone = false;
      for (const std::string& line : event.lines) {
        if (takeOne(unclaimed, line)) {
          present.push_back(line);
        } else {
          someGone = true;
        }
      }
      const auto found = folderNow.find(event.fileName);
      const std::string single = event.lines.size() == 1 ? event.lines.front() : std::string();
      if (found == folderNow.end()) {
        // Removed from the folder (on the server): its lines go from the file.
        for (const std::string& line : present) {
          plan.linesToRemove.push_back(line);
          --willHold[line];
          report.linesRemoved.push_back({event.fileName, line});
        }
        continue;
      }
      namesKnown.insert(event.fileName);
      if (eventContentHash(found->second) == event.contentHash) {
        if (!someGone) {
          plan.next.events.push_back(event);
          ++report.eventsInStep;
          continue;
        }
        // The file changed this reminder: its event goes, and the lines of it that are still
        // there count as new lines.
        plan.filesToRemove.push_back(event.fileName);
        report.eventsRemoved.push_back({event.fileName, single});
        for (const std::string& line : present) ++unclaimed[line];
        continue;
      }
      // Changed in the folder: what it says now replaces what it said, and whatever the file
      // changed of it meanwhile stays changed too.
      IncomingEvent changed;
      changed.fileName = event.fileName;
      changed.content = &found->second;
      changed.oldLines = std::move(present);
      incoming.push_back(std::move(changed));
    }
  }
  for (const auto& [name, content] : folderNow) {
    if (namesKnown.count(name)) continue;
    IncomingEvent arrived;
    arrived.fileName = name;
    arrived.content = &content;
    incoming.push_back(std::move(arrived));
  }
  for (IncomingEvent& event : incoming) event.read = codec.readEvents(*event.content);

  // New lines of the file, in file order, become event files; identical lines are told apart
  // by their copy number.
  std::set<std::string> namesTaken;
  for (const SyncedEvent& event : plan.next.events) namesTaken.insert(event.fileName);
  for (const auto& [name, content] : folderNow) namesTaken.insert(name);
  std::unordered_map<std::string_view, std::size_t> copiesSeen;
  for (const std::string_view line : fileLines) {
    if (!takeOne(unclaimed, line)) continue;
    for (std::size_t copy = ++copiesSeen[line];; copy = ++copiesSeen[line]) {
      std::optional<EventFileText> exported = codec.exportLine(line, copy);
      if (!exported) {
        ++report.linesLeftAlone;
        break;
      }
      // The folder may hold this very event already (the same line added on another machine
      // and fetched from the server): then the line and that file are one reminder.
      IncomingEvent* same = nullptr;
      for (IncomingEvent& event : incoming) {
        if (!event.adopted && event.oldLines.empty() && event.read.uids.size() == 1 &&
            event.read.uids.front() == exported->uid) {
          same = &event;
          break;
        }
      }
      if (same) {
        same->adopted = true;
        plan.next.events.push_back({same->fileName, eventContentHash(*same->content), {std::string(line)}});
        ++report.eventsInStep;
        break;
      }
      std::string name = eventFileName(exported->uid);
      if (namesTaken.count(name)) continue;  // that copy number is in use: try the next
      namesTaken.insert(name);
      plan.next.events.push_back({name, eventContentHash(exported->text), {std::string(line)}});
      report.eventsWritten.push_back({name, std::string(line)});
      plan.filesToWrite.emplace_back(std::move(name), std::move(exported->text));
      break;
    }
  }

  // Changed events first give up the lines they no longer say, so that a line moving from
  // one event to another is not taken for one the file already holds.
  for (IncomingEvent& event : incoming) {
    if (event.oldLines.empty()) continue;
    LineCounts sayNow;
    for (const std::string& line : event.read.lines) ++sayNow[line];
    std::vector<std::string> kept;
    for (const std::string& line : event.oldLines) {
      if (event.read.isCalendar && !takeOne(sayNow, line)) {
        plan.linesToRemove.push_back(line);
        --willHold[line];
        report.linesRemoved.push_back({event.fileName, line});
      } else {
        kept.push_back(line);
      }
    }
    event.oldLines = std::move(kept);
  }
  for (IncomingEvent& event : incoming) {
    if (event.adopted) continue;
    SyncedEvent remembered{event.fileName, eventContentHash(*event.content), event.oldLines};
    if (!event.read.isCalendar) {
      report.notTaken.push_back(event.fileName + ": " + event.read.problem);
    } else {
      LineCounts alreadyThere;
      for (const std::string& line : event.oldLines) ++alreadyThere[line];
      for (const std::string& line : event.read.lines) {
        if (takeOne(alreadyThere, line)) continue;
        long& held = willHold[line];
        // A line that another event gave up stays where it is, now for this event: the
        // reminder moved from one event file to another (a weekday taken out of a weekly
        // event on another machine, say).
        if (cancelRemoval(plan, report, line)) {
          ++held;
          remembered.lines.push_back(line);
          continue;
        }
        if (held > 0) continue;  // the file has it already
        ++held;
        plan.linesToAppend.push_back(line);
        remembered.lines.push_back(line);
        report.linesAdded.push_back({event.fileName, line});
      }
      for (const std::string& problem : event.read.notTaken) report.notTaken.push_back(event.fileName + ": " + problem);
    }
    plan.next.events.push_back(std::move(remembered));
  }
  return plan;
}

bool sameState(const SyncState& a, const SyncState& b) {
  if (a.events.size() != b.events.size()) return false;
  for (std::size_t i = 0; i < a.events.size(); ++i) {
    const SyncedEvent& x = a.events[i];
    const SyncedEvent& y = b.events[i];
    if (x.fileName != y.fileName || x.contentHash != y.contentHash || x.lines != y.lines) return false;
  }
  return true;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Control characters of a line from elsewhere shown as ^X, so that the report cannot drive
// the terminal.
std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      out += '^';
      out += static_cast<char>(byte == 0x7f ? '?' : byte + 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string syncStateName(std::string_view reminderFileName) {
  return "." + std::string(reminderFileName) + ".sync";
}

SyncReport syncReminderFile(const SyncPlace& place, const CalendarCodec& codec) {
  sync_files::ensureFolder(place.folder);
  const std::string fileName = place.reminderPath.substr(place.reminderPath.rfind('/') + 1);
  const std::string statePath = inFolder(place.folder, syncStateName(fileName));
  const std::optional<SyncState> prior = readSyncState(statePath);

  std::optional<LineList> loaded;
  if (fileExists(place.reminderPath)) {
    loaded = LineList::load(place.reminderPath);
  } else if (prior && !prior->events.empty()) {
    // Not "every reminder was removed": that would empty the calendar on every machine.
    throwSystemError(ENOENT, place.reminderPath);
  }
  std::vector<std::string_view> fileLines;
  if (loaded) {
    fileLines.reserve(loaded->size());
    for (std::size_t index = 0; index < loaded->size(); ++index) fileLines.push_back((*loaded)[index]);
  }

  std::map<std::string, std::string> folderNow;
  for (const std::string& name : sync_files::filesEndingWith(place.folder, kEventExtension)) {
    folderNow.emplace(name, sync_files::readWhole(inFolder(place.folder, name)));
  }

  SyncReport report;
  Plan plan = planSync(prior, fileLines, folderNow, codec, report);

  // The reminder file first: should that fail, the folder and the state are as they were and
  // the next sync finds the same work again.
  if (!plan.linesToRemove.empty()) removeLines(place, plan.linesToRemove);
  appendLines(place.reminderPath, plan.linesToAppend);
  for (const auto& [name, content] : plan.filesToWrite) {
    sync_files::writeAtomically(inFolder(place.folder, name), content, 0644, sync_files::FlushTime::later);
  }
  for (const std::string& name : plan.filesToRemove) sync_files::removeIfThere(inFolder(place.folder, name));
  // The event files are on disk before the state that names them.
  if (!plan.filesToWrite.empty() || !plan.filesToRemove.empty()) sync_files::flushFileSystem(place.folder);
  if (!prior || !sameState(*prior, plan.next)) writeSyncState(statePath, plan.next);
  return report;
}

std::string syncReportText(const SyncReport& report, const SyncPlace& place, std::string_view programName) {
  std::string text;
  const auto list = [&text](std::string_view heading, const std::vector<SyncReport::Change>& changes,
                            bool nameFirst) {
    for (const SyncReport::Change& change : changes) {
      text += heading;
      if (nameFirst || change.line.empty()) {
        text += change.fileName;
        if (!change.line.empty()) text += "  " + shown(change.line);
      } else {
        text += shown(change.line) + "  (" + change.fileName + ")";
      }
      text += '\n';
    }
  };
  const std::string folder = place.folder;
  const std::string file = place.reminderPath;
  list("Added to " + folder + ": ", report.eventsWritten, true);
  list("Removed from " + folder + ": ", report.eventsRemoved, true);
  list("Added to " + file + ": ", report.linesAdded, false);
  list("Removed from " + file + ": ", report.linesRemoved, false);
  for (const std::string& problem : report.notTaken) text += "Not taken: " + shown(problem) + '\n';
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
  if (!report.notTaken.empty()) text += "; " + plural(report.notTaken.size(), "event", "events") + " not taken";
  text += '\n';
  return text;
}

}  // namespace pel
