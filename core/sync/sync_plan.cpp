#include "core/sync/sync_plan.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "core/sync/event_edit.h"
#include "core/sync/line_counts.h"
#include "core/text/text.h"

namespace pel::sync::detail {
namespace {

// The characters a folder sync tool keeps in a file name as they are.
bool keptInFileName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || text::isDigit(c) || c == '_' || c == '.' ||
         c == '-' || c == '+' || c == '@';
}

// An event file in the folder that the state does not know as it is now: new from the server,
// or changed there since the last sync.
struct IncomingEvent {
  std::string fileName;
  const std::string* content = nullptr;
  // Of a changed event, the lines it gave that the file still has; of a new one, the lines of
  // the file found to be its own.
  std::vector<std::string> oldLines;
  bool changed = false;
  // Of a changed event from another calendar, the lines it gave that the file removed since:
  // the user's word, which the event's new text must not take back.
  std::vector<std::string> removedByFile;
  // An event of the state from another calendar, read again because what it gives depends on
  // the day (an endless rule's window): `read` holds what it gives now.
  bool readAgain = false;
  // Lines it gives that the file is not to get (again): see SyncedEvent::keptLines.
  std::vector<std::string> keptLines;
  EventsRead read;
  bool adopted = false;        // the file already holds the line this event stands for
  bool editedInPlace = false;  // read again after this sync changed it
  // A new file holding an event (a UID) that another file of the folder holds already: the
  // name of that file. Its lines are that event's, not more reminders.
  std::string duplicateOf;
};

class Planner {
 public:
  Planner(const std::vector<std::string_view>& fileLines, const std::map<std::string, std::string>& folder,
          const CalendarCodec& codec, SyncReport& report)
      : fileLines_(fileLines), folder_(folder), codec_(codec), report_(report) {
    for (const std::string_view line : fileLines_) {
      ++unclaimed_[line];
    }
  }

  SyncPlan plan(const std::optional<SyncState>& prior) {
    // A state without a zone was made in this run's zone, as far as anyone can tell.
    priorZone_ = prior && prior->zone ? *prior->zone : codec_.zone;
    zoneChanged_ = !codec_.zone.empty() && priorZone_ != codec_.zone && codec_.readEventsIn != nullptr;
    if (!codec_.zone.empty()) {
      plan_.next.zone = codec_.zone;
    } else if (prior) {
      plan_.next.zone = prior->zone;
    }
    for (const std::string_view line : fileLines_) ++newInFile_[line];
    if (prior) {
      for (const SyncedEvent& event : prior->events) {
        inState_.insert(event.fileName);
        for (const std::string& line : event.lines) {
          linesInState_.insert(line);
          takeOne(newInFile_, line);
        }
      }
      for (const SyncedEvent& event : prior->events) settle(event);
    }
    retypeOrRemove();
    collectArrivals();
    exportNewLines();
    giveUpChangedLines();
    importArrivals();
    dropCancelledRemovals();
    return std::move(plan_);
  }

 private:
  // What became of one event of the last sync, on both sides.
  void settle(SyncedEvent event) {
    std::vector<std::string> present;
    bool someGone = false;
    for (const std::string& line : event.lines) {
      if (takeOne(unclaimed_, line)) {
        present.push_back(line);
      } else {
        someGone = true;
        ++plan_.fromFile.gone;
        plan_.fromFile.goneItems.push_back({line});
      }
    }
    plan_.fromFile.held += event.lines.size();
    auto found = folder_.find(event.fileName);
    if (found == folder_.end()) {
      // The same bytes under a name the state does not know: the folder's sync tool renamed
      // the file, and the event is still there.
      found = renamedFile(event);
      if (found != folder_.end()) event.fileName = found->first;
    }
    if (found != folder_.end()) {
      for (const std::string& uid : event.uids) uidHolders_.emplace(uid, event.fileName);
    }
    if (!event.lines.empty()) {
      ++plan_.fromFolder.held;
      if (found == folder_.end()) {
        ++plan_.fromFolder.gone;
        plan_.fromFolder.goneItems.push_back(event.lines);
      }
    }
    if (found == folder_.end()) {
      // Removed from the folder (on the server): its lines go from the file.
      for (const std::string& line : present) planRemoval(event.fileName, line);
      return;
    }
    known_.insert(event.fileName);
    if (eventContentHash(found->second) == event.contentHash && fromElsewhere(event)) {
      settleFromElsewhere(event, found->second, std::move(present));
      return;
    }
    if (eventContentHash(found->second) == event.contentHash) {
      if (!someGone && renew(event, found->second)) return;
      if (!someGone) {
        plan_.next.events.push_back(event);
        ++report_.eventsInStep;
        return;
      }
      // The file changed this reminder: its event goes, and the lines of it that are still
      // there count as new lines.
      plan_.filesToRemove.push_back(event.fileName);
      report_.eventsRemoved.push_back({event.fileName, event.lines.size() == 1 ? event.lines.front() : ""});
      for (const std::string& line : present) ++unclaimed_[line];
      return;
    }
    // Changed in the folder: what it says now replaces what it said, and whatever the file
    // changed of it meanwhile stays changed too.
    IncomingEvent changed;
    changed.fileName = event.fileName;
    changed.content = &found->second;
    if (someGone && fromElsewhere(event)) {
      LineCounts kept;
      for (const std::string& line : present) ++kept[line];
      for (const std::string& line : event.lines) {
        if (!takeOne(kept, line)) changed.removedByFile.push_back(line);
      }
    }
    changed.oldLines = std::move(present);
    changed.changed = true;
    changed.keptLines = event.keptLines;
    incoming_.push_back(std::move(changed));
  }

  // An own event in step that an earlier version wrote otherwise than the export writes it
  // now is written anew in its own file, under its UID: the server then has it as the line
  // says (at its time), and it stays one event. Whether it was.
  bool renew(const SyncedEvent& event, const std::string& content) {
    if (!codec_.renewedEvent || fromElsewhere(event) || event.lines.size() != 1) return false;
    std::optional<std::string> renewed = codec_.renewedEvent(content, event.lines.front());
    if (!renewed) return false;
    SyncedEvent next = event;
    next.contentHash = eventContentHash(*renewed);
    plan_.next.events.push_back(std::move(next));
    report_.eventsChanged.push_back({event.fileName, event.lines.front()});
    plan_.filesToWrite.emplace_back(event.fileName, std::move(*renewed));
    return true;
  }

  std::map<std::string, std::string>::const_iterator renamedFile(const SyncedEvent& event) {
    if (!unknownByHash_) {
      // Built once, at the first event missing under its name: the files the state does not
      // know, by the hash of their bytes.
      unknownByHash_.emplace();
      for (auto file = folder_.begin(); file != folder_.end(); ++file) {
        if (!inState_.count(file->first)) unknownByHash_->emplace(eventContentHash(file->second), file);
      }
    }
    const auto found = unknownByHash_->find(event.contentHash);
    if (found == unknownByHash_->end()) return folder_.end();
    const auto file = found->second;
    unknownByHash_->erase(found);
    renamedTo_.insert(file->first);
    return file;
  }

  // An event the export did not write, or that another calendar changed since.
  bool fromElsewhere(const SyncedEvent& event) const {
    return !codec_.ownFileSuffix.empty() &&
           (event.fromElsewhere || !event.fileName.ends_with(codec_.ownFileSuffix));
  }

  // An event from another calendar that the folder holds as the last sync left it. It is never
  // replaced or split: what it gives is read again (an endless rule's window moves on with the
  // day), and what the user removed of its lines is taken out of it in place.
  void settleFromElsewhere(const SyncedEvent& event, const std::string& content,
                           std::vector<std::string> present) {
    EventsRead now = codec_.readEvents(content);
    // What it gives as the last sync read it: in that sync's zone, when the zone changed since.
    EventsRead then = zoneChanged_ ? codec_.readEventsIn(content, priorZone_) : now;
    if (!now.isCalendar || !then.isCalendar) {
      plan_.next.events.push_back(event);
      ++report_.eventsInStep;
      return;
    }
    LineCounts givenNow;
    for (const std::string& line : then.lines) ++givenNow[line];
    for (const std::string& line : present) takeOne(givenNow, line);
    for (const std::string& line : event.keptLines) takeOne(givenNow, line);
    // Lines the user removed that the event still gives; the others lie behind its window.
    std::vector<std::string> removed;
    LineCounts kept;
    for (const std::string& line : present) ++kept[line];
    for (const std::string& line : event.lines) {
      if (takeOne(kept, line)) continue;
      if (takeOne(givenNow, line) || givesAsOneTimeLines(then, line)) {
        removed.push_back(line);
      } else {
        // Behind the event's window now: no reminder the sync would remove anywhere.
        --plan_.fromFile.held;
        --plan_.fromFile.gone;
        const auto counted = std::find(plan_.fromFile.goneItems.begin(), plan_.fromFile.goneItems.end(),
                                       std::vector<std::string>{line});
        if (counted != plan_.fromFile.goneItems.end()) plan_.fromFile.goneItems.erase(counted);
      }
    }
    const std::string* text = &content;
    std::vector<std::string> keptLines = event.keptLines;
    if (removed.empty()) ++report_.eventsInStep;
    if (!removed.empty()) {
      if (present.empty()) {
        // Every line it gave is gone: retyped, or deleted (decided once all events are settled).
        whollyRemoved_.push_back({event, &content});
        return;
      }
      if (!zoneChanged_) detachRetyped(event.fileName, text, removed, present, now, then);
    }
    if (!removed.empty()) {
      // An occurrence is named as the event names it, by its own date and time in its own
      // zone (an evening in New York is the next morning here); by the line's date where the
      // reading names none.
      std::vector<std::string> starts;
      std::vector<event_edit::LineDate> dates;
      for (const std::string& line : removed) {
        if (const auto named = then.occurrenceOf.find(line); named != then.occurrenceOf.end())
          starts.push_back(named->second);
        if (const auto date = event_edit::oneTimeDate(line)) dates.push_back(*date);
      }
      std::optional<std::string> edited;
      if (starts.size() == removed.size()) {
        edited = event_edit::withExceptionsAt(*text, starts);
      } else if (dates.size() == removed.size()) {
        edited = event_edit::withExceptions(*text, dates);
      }
      if (edited && givesNoneOf(*edited, removed)) {
        editedTexts_.push_back(std::move(*edited));
        text = &editedTexts_.back();
        now = codec_.readEvents(*text);
        then = readAsLastSync(*text);
        for (const std::string& line : removed)
          report_.eventsChanged.push_back({event.fileName, "without " + line});
      } else {
        // What the line cannot say stays in the event, and the line is remembered as kept
        // there, so that it is neither brought back nor told of again.
        for (const std::string& line : removed) {
          report_.kept.push_back(event.fileName + ": the event still says " + line +
                                 ", which cannot be taken out of it alone; change it where it was made");
          keptLines.push_back(line);
        }
      }
    }
    if (text != &content) plan_.filesToWrite.emplace_back(event.fileName, *text);
    if (zoneChanged_) replaceZonedLines(event.fileName, then, now, present);
    givePeriodicLinesUp(event.fileName, now, present);
    IncomingEvent again;
    again.fileName = event.fileName;
    again.content = text;
    again.oldLines = std::move(present);
    again.readAgain = true;
    again.editedInPlace = text != &content;
    again.keptLines = std::move(keptLines);
    again.read = std::move(now);
    incoming_.push_back(std::move(again));
  }

  // A removed occurrence whose line was retyped, a new line of the file on its date, becomes a
  // moved occurrence of its own inside the event, so that it keeps all the event holds (its
  // place, notes and alarms); `removed` keeps the occurrences that were not retyped.
  void detachRetyped(const std::string& fileName, const std::string*& text, std::vector<std::string>& removed,
                     std::vector<std::string>& present, EventsRead& now, EventsRead& then) {
    std::vector<std::string> left;
    for (const std::string& line : removed) {
      const auto named = then.occurrenceOf.find(line);
      const std::optional<std::string> typed =
          named != then.occurrenceOf.end() ? retypedLineFor(line) : std::nullopt;
      std::optional<std::string> edited;
      if (typed) {
        edited = event_edit::withMovedOccurrence(*text, named->second, std::string_view(line).substr(10),
                                                 std::string_view(*typed).substr(10));
      }
      EventsRead read;
      if (edited) read = codec_.readEvents(*edited);
      const auto gives = [&read](const std::string& said) {
        return std::find(read.lines.begin(), read.lines.end(), said) != read.lines.end();
      };
      if (!edited || !read.isCalendar || !gives(*typed) || gives(line)) {
        left.push_back(line);
        continue;
      }
      takeOne(unclaimed_, *typed);
      takeOne(newInFile_, *typed);
      editedTexts_.push_back(std::move(*edited));
      text = &editedTexts_.back();
      now = read;
      then = std::move(read);
      present.push_back(*typed);
      report_.eventsChanged.push_back({fileName, *typed});
    }
    removed = std::move(left);
  }

  // A new line of the file (no event of the last sync gave it, none has taken it yet) on the
  // date of `before` that stands where a retyped line stands (see retype()): `before` retyped.
  std::optional<std::string> retypedLineFor(const std::string& before) const {
    constexpr std::size_t kDateFields = 10;  // "MMDD YYYY "
    if (before.size() < kDateFields) return std::nullopt;
    for (std::size_t index = 0; index < fileLines_.size(); ++index) {
      const std::string_view line = fileLines_[index];
      if (line == before || !line.starts_with(std::string_view(before).substr(0, kDateFields))) continue;
      if (!followedByKnownLine(index) &&
          !sharesAWord(std::string_view(before).substr(kDateFields), line.substr(kDateFields))) {
        continue;
      }
      const auto isNew = newInFile_.find(line);
      const auto unclaimed = unclaimed_.find(line);
      if (isNew != newInFile_.end() && isNew->second > 0 && unclaimed != unclaimed_.end() &&
          unclaimed->second > 0)
        return std::string(line);
    }
    return std::nullopt;
  }

  EventsRead readAsLastSync(std::string_view text) const {
    return zoneChanged_ ? codec_.readEventsIn(text, priorZone_) : codec_.readEvents(text);
  }

  // Of an event's lines in the file, those it gave in the zone of the last sync and no longer
  // gives in this run's zone go, for the ones it gives here (which the import of the event
  // then adds): a timed event falls at other hours, or on other days, in another zone. Lines
  // it gives in neither (behind an endless rule's window) stay, as they would in one zone.
  void replaceZonedLines(const std::string& fileName, const EventsRead& then, const EventsRead& now,
                         std::vector<std::string>& present) {
    LineCounts givenThen;
    for (const std::string& line : then.lines) ++givenThen[line];
    LineCounts givenNow;
    for (const std::string& line : now.lines) ++givenNow[line];
    std::vector<std::string> staying;
    for (std::string& line : present) {
      if (!takeOne(givenNow, line) && takeOne(givenThen, line)) {
        planRemoval(fileName, line);
        if (!report_.zoneChange) report_.zoneChange = SyncReport::ZoneChange{priorZone_, codec_.zone, 0};
        ++report_.zoneChange->replaced;
      } else {
        staying.push_back(std::move(line));
      }
    }
    present = std::move(staying);
  }

  bool givesNoneOf(const std::string& text, const std::vector<std::string>& lines) const {
    const EventsRead read = readAsLastSync(text);
    if (!read.isCalendar) return false;
    LineCounts given;
    for (const std::string& line : read.lines) ++given[line];
    for (const std::string& line : lines) {
      if (given.count(line) && given.at(line) > 0) return false;
    }
    return true;
  }

  // An event from elsewhere whose one line the user retyped keeps all it holds but the text
  // (and the start time, when the typed time changed): a new line of the file with the same
  // date fields is taken for the retyped one. An event whose every line was deleted goes.
  void retypeOrRemove() {
    for (const auto& [event, content] : whollyRemoved_) {
      if (event.lines.size() == 1 && retype(event, *content)) continue;
      plan_.filesToRemove.push_back(event.fileName);
      report_.eventsRemoved.push_back({event.fileName, event.lines.size() == 1 ? event.lines.front() : ""});
    }
  }

  bool retype(const SyncedEvent& event, const std::string& content) {
    const std::string& before = event.lines.front();
    constexpr std::size_t kDateFields = 10;  // "MMDD YYYY " or "000W WEEK "
    if (before.size() < kDateFields) return false;
    for (std::size_t index = 0; index < fileLines_.size(); ++index) {
      const std::string_view line = fileLines_[index];
      if (line == before || !line.starts_with(before.substr(0, kDateFields))) continue;
      // The edit routine retypes a line where it stands; the add dialog appends after every
      // line there was. A line after all the lines the last sync knew is this event's line
      // retyped only when it keeps a word of it (the event's line was the last, and was
      // edited); otherwise it is a new reminder, whatever date it shares with the event.
      if (!followedByKnownLine(index) && !sharesAWord(before.substr(kDateFields), line.substr(kDateFields))) {
        continue;
      }
      const auto unclaimed = unclaimed_.find(line);
      if (unclaimed == unclaimed_.end() || unclaimed->second == 0) continue;
      std::optional<std::string> edited = event_edit::retyped(
          content, std::string_view(before).substr(kDateFields), line.substr(kDateFields));
      if (!edited) return false;
      const EventsRead read = codec_.readEvents(*edited);
      if (!read.isCalendar || read.lines != std::vector<std::string>{std::string(line)}) return false;
      --unclaimed->second;
      plan_.next.events.push_back({event.fileName,
                                   eventContentHash(*edited),
                                   {std::string(line)},
                                   true,
                                   {},
                                   uidsNotInName(event.fileName, read.uids)});
      report_.eventsChanged.push_back({event.fileName, std::string(line)});
      plan_.filesToWrite.emplace_back(event.fileName, std::move(*edited));
      return true;
    }
    return false;
  }

  // Whether the two texts have a word of three or more letters or digits in common, exactly.
  static bool sharesAWord(std::string_view a, std::string_view b) {
    const auto words = [](std::string_view text) {
      std::set<std::string_view> found;
      std::size_t start = 0;
      for (std::size_t at = 0; at <= text.size(); ++at) {
        const bool inWord = at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) ||
                                                 static_cast<unsigned char>(text[at]) >= 0x80);
        if (inWord) continue;
        if (at - start >= 3) found.insert(text.substr(start, at - start));
        start = at + 1;
      }
      return found;
    };
    const std::set<std::string_view> inA = words(a);
    for (const std::string_view word : words(b)) {
      if (inA.count(word)) return true;
    }
    return false;
  }

  bool followedByKnownLine(std::size_t index) const {
    for (std::size_t later = index + 1; later < fileLines_.size(); ++later) {
      if (linesInState_.count(std::string(fileLines_[later]))) return true;
    }
    return false;
  }

  void collectArrivals() {
    for (const auto& [name, content] : folder_) {
      if (known_.count(name) || renamedTo_.count(name)) continue;
      IncomingEvent arrived;
      arrived.fileName = name;
      arrived.content = &content;
      incoming_.push_back(std::move(arrived));
    }
    for (IncomingEvent& event : incoming_) {
      if (!event.readAgain) event.read = codec_.readEvents(*event.content);
      if (!event.read.isCalendar) continue;
      if (!event.removedByFile.empty()) takeOutRemovedLines(event);
      const bool arrived = !event.changed && !event.readAgain;
      if (arrived) event.duplicateOf = holderOfAnyUid(event);
      if (!event.duplicateOf.empty()) continue;
      for (const std::string& uid : event.read.uids) uidHolders_.emplace(uid, event.fileName);
      if (!event.changed && !event.readAgain && event.read.uids.size() == 1) {
        arrivedByUid_.emplace(event.read.uids.front(), &event);
      }
      // What an event says beyond the lines it has in the file already may be in the file
      // too, not yet its own.
      LineCounts owned;
      for (const std::string& line : event.oldLines) ++owned[line];
      for (const std::string& line : event.read.lines) {
        if (!takeOne(owned, line)) arrivedByLine_[line].push_back(&event);
      }
    }
  }

  // The file of the folder that already holds one of the event's UIDs, if any: another new
  // file read before it, or an event file of the last sync (whose own files are named after
  // their UIDs).
  std::string holderOfAnyUid(const IncomingEvent& event) const {
    for (const std::string& uid : event.read.uids) {
      if (const auto held = uidHolders_.find(uid);
          held != uidHolders_.end() && held->second != event.fileName) {
        return held->second;
      }
      std::string ownName = eventFileName(uid);
      if (ownName != event.fileName && (known_.count(ownName) || renamedTo_.count(ownName))) return ownName;
    }
    return "";
  }

  // An event from another calendar changed elsewhere (an occurrence taken out on another
  // machine) while the user removed some of its lines here: the lines the new text still gives
  // are taken out of it in place, as they would have been from the old text, so that both
  // changes stay. What cannot be taken out alone stays in the event, remembered, and is told.
  void takeOutRemovedLines(IncomingEvent& event) {
    LineCounts given;
    for (const std::string& line : event.read.lines) ++given[line];
    std::vector<std::string> stillGiven;
    std::vector<std::string> starts;  // as the event names them, in its own zone
    std::vector<event_edit::LineDate> dates;
    for (const std::string& line : event.removedByFile) {
      if (!takeOne(given, line)) continue;
      stillGiven.push_back(line);
      if (const auto named = event.read.occurrenceOf.find(line); named != event.read.occurrenceOf.end())
        starts.push_back(named->second);
      if (const auto date = event_edit::oneTimeDate(line)) dates.push_back(*date);
    }
    if (stillGiven.empty()) return;
    std::optional<std::string> edited;
    if (starts.size() == stillGiven.size()) {
      edited = event_edit::withExceptionsAt(*event.content, starts);
    } else if (dates.size() == stillGiven.size()) {
      edited = event_edit::withExceptions(*event.content, dates);
    }
    if (edited && givesNoneOf(*edited, stillGiven)) {
      editedTexts_.push_back(std::move(*edited));
      event.content = &editedTexts_.back();
      event.read = codec_.readEvents(*event.content);
      plan_.filesToWrite.emplace_back(event.fileName, *event.content);
      for (const std::string& line : stillGiven)
        report_.eventsChanged.push_back({event.fileName, "without " + line});
      return;
    }
    for (const std::string& line : stillGiven) {
      report_.kept.push_back(event.fileName + ": the event still says " + line +
                             ", which cannot be taken out of it alone; change it where it was made");
      event.keptLines.push_back(line);
    }
  }

  // A line of the file that an event new to the state already gives is that event's, not a
  // new reminder: without a state (lost, or a first sync with a full folder) every line that
  // came from the server would otherwise go back to it as a copy.
  bool matchToArrival(std::string_view line) {
    const auto found = arrivedByLine_.find(line);
    if (found == arrivedByLine_.end()) return false;
    std::vector<IncomingEvent*>& candidates = found->second;
    while (!candidates.empty()) {
      IncomingEvent* event = candidates.back();
      candidates.pop_back();
      if (event->adopted) continue;
      if (event->oldLines.empty()) ++report_.eventsInStep;
      event->oldLines.emplace_back(line);
      return true;
    }
    return false;
  }

  // New lines of the file, in file order, become event files; identical lines are told apart
  // by their copy number.
  void exportNewLines() {
    pairByUid();
    std::set<std::string> namesTaken;
    for (const SyncedEvent& event : plan_.next.events) namesTaken.insert(event.fileName);
    for (const auto& [name, content] : folder_) namesTaken.insert(name);
    std::unordered_map<std::string_view, std::size_t> copiesSeen;
    for (const std::string_view line : fileLines_) {
      if (!takeOne(unclaimed_, line)) continue;
      if (matchToArrival(line)) continue;
      for (std::size_t copy = ++copiesSeen[line];; copy = ++copiesSeen[line]) {
        std::optional<EventFileText> exported = codec_.exportLine(line, copy);
        if (!exported) {
          ++report_.linesLeftAlone;
          break;
        }
        // The folder may hold this very event already (the same line added on another
        // machine and fetched from the server, under a name of the sync tool's choosing):
        // then the line and that file are one reminder. Only while it still says that line:
        // an event of that UID retitled elsewhere is another reminder, which the file lacks.
        if (adoptArrivalOfItsUid(line, *exported)) break;
        std::string name = eventFileName(exported->uid);
        // That copy number is in use, by a file of that name or by an event of another name
        // with that UID (fetched from the server): try the next, unless that file is an empty
        // shell the line takes back.
        if (namesTaken.count(name) || uidHolders_.count(exported->uid)) {
          if (takeOverEmptyHolder(line, *exported, name)) break;
          continue;
        }
        namesTaken.insert(name);
        uidHolders_.emplace(exported->uid, name);
        plan_.fromFile.newLines.emplace_back(line);
        plan_.next.events.push_back({name, eventContentHash(exported->text), {std::string(line)}});
        report_.eventsWritten.push_back({name, std::string(line)});
        plan_.filesToWrite.emplace_back(std::move(name), std::move(exported->text));
        break;
      }
    }
  }

  // A file of the folder under the line's own name or with its own UID that says nothing at
  // all (a client left its calendar empty, keeping the UID) and stands for no line holds no
  // reminder and nothing else of anyone's: the line added again is that reminder once more,
  // and its event is written over the empty one, under the file's name, so that every machine
  // knows it by the same UID and copy number as before instead of as a copy of its own. A
  // file that gives no line but holds anything else (an event not taken, a to-do) is never
  // written over: the line takes the next copy number. Whether the line took such a file.
  bool takeOverEmptyHolder(std::string_view line, const EventFileText& exported, const std::string& ownName) {
    const auto held = uidHolders_.find(exported.uid);
    const std::string holder = held != uidHolders_.end() ? held->second : ownName;
    const auto file = folder_.find(holder);
    if (file == folder_.end() || takenOver_.count(holder)) return false;
    const auto inPlan = [&holder](const auto& change) { return change.first == holder; };
    if (std::any_of(plan_.filesToWrite.begin(), plan_.filesToWrite.end(), inPlan) ||
        std::find(plan_.filesToRemove.begin(), plan_.filesToRemove.end(), holder) !=
            plan_.filesToRemove.end())
      return false;
    const EventsRead read = codec_.readEvents(file->second);
    if (!read.isCalendar || !read.lines.empty() || !read.notTaken.empty() || read.holdsMore) return false;
    if (std::any_of(read.uids.begin(), read.uids.end(),
                    [&](const std::string& uid) { return uid != exported.uid; }))
      return false;
    const auto recorded =
        std::find_if(plan_.next.events.begin(), plan_.next.events.end(),
                     [&holder](const SyncedEvent& event) { return event.fileName == holder; });
    if (recorded != plan_.next.events.end() && (!recorded->lines.empty() || !recorded->keptLines.empty()))
      return false;
    const auto arrived =
        std::find_if(incoming_.begin(), incoming_.end(),
                     [&holder](const IncomingEvent& event) { return event.fileName == holder; });
    // A changed one that stood for lines gives them up (its change removed them from the file);
    // one read again that still stands for lines in the file is theirs.
    if (arrived != incoming_.end() &&
        (arrived->adopted || (!arrived->oldLines.empty() && !arrived->changed) ||
         !arrived->keptLines.empty()))
      return false;
    if (recorded != plan_.next.events.end()) {
      plan_.next.events.erase(recorded);
      if (report_.eventsInStep > 0) --report_.eventsInStep;
    }
    if (arrived != incoming_.end()) arrived->adopted = true;
    arrivedByUid_.erase(exported.uid);
    takenOver_.insert(holder);
    uidHolders_[exported.uid] = holder;
    plan_.fromFile.newLines.emplace_back(line);
    plan_.next.events.push_back({holder,
                                 eventContentHash(exported.text),
                                 {std::string(line)},
                                 false,
                                 {},
                                 uidsNotInName(holder, {exported.uid})});
    report_.eventsWritten.push_back({holder, std::string(line)});
    plan_.filesToWrite.emplace_back(holder, exported.text);
    return true;
  }

  // The new event of the folder that has the UID of `line`'s own event `exported` becomes that
  // line's, and the two one reminder in step: only while it is new to the state and still says
  // what the line's own event says (one of that UID retitled elsewhere is another reminder,
  // which the file lacks). Whether there was such an event.
  bool adoptArrivalOfItsUid(std::string_view line, const EventFileText& exported) {
    const auto same = arrivedByUid_.find(exported.uid);
    if (same == arrivedByUid_.end() || !same->second->oldLines.empty() ||
        !saysWhatItsExportSays(*same->second, exported))
      return false;
    IncomingEvent& event = *same->second;
    arrivedByUid_.erase(same);
    event.adopted = true;
    plan_.next.events.push_back({event.fileName,
                                 eventContentHash(*event.content),
                                 {std::string(line)},
                                 false,
                                 {},
                                 uidsNotInName(event.fileName, event.read.uids)});
    ++report_.eventsInStep;
    return true;
  }

  // Whether an event that arrived under a line's UID still says what the line's own event
  // says, read the same way: one of that UID retitled elsewhere is another reminder, which the
  // file lacks. Compared as read, not with the line's bytes, since a reading may lose some.
  bool saysWhatItsExportSays(const IncomingEvent& event, const EventFileText& exported) const {
    const std::vector<std::string> exportSays = codec_.readEvents(exported.text).lines;
    if (event.read.lines == exportSays) return true;
    // An event written before its lines were carried byte for byte may read a little
    // otherwise (a blank dropped, a tab made a blank, a letter of another code page): it is
    // still the line's while its visible ASCII text is the same.
    return event.read.lines.size() == 1 && exportSays.size() == 1 &&
           visibleAsciiOf(event.read.lines.front()) == visibleAsciiOf(exportSays.front());
  }
  static std::string visibleAsciiOf(std::string_view line) {
    std::string visible;
    for (const char c : line) {
      if (c > ' ' && c < 0x7F) visible += c;
    }
    return visible;
  }

  // A new line of the file and a new event of the folder are one reminder when the event's UID
  // is the one the line has, by its bytes and copy number (the same line added on another
  // machine, or this very line when the state was lost): paired first, so that a line that
  // only reads like another never takes that one's event.
  void pairByUid() {
    if (arrivedByUid_.empty()) return;
    std::unordered_map<std::string_view, std::size_t> copies;
    for (const std::string_view line : fileLines_) ++copies[line];
    std::set<std::string_view> done;
    for (const std::string_view line : fileLines_) {
      if (!done.insert(line).second) continue;
      const auto unclaimed = unclaimed_.find(line);
      for (std::size_t copy = 1; copy <= copies[line] && unclaimed->second > 0; ++copy) {
        const std::optional<EventFileText> exported = codec_.exportLine(line, copy);
        if (!exported) break;
        if (adoptArrivalOfItsUid(line, *exported)) --unclaimed->second;
      }
    }
  }

  // Changed events first give up the lines they no longer say, so that a line moving from
  // one event to another is not taken for one the file already holds.
  void giveUpChangedLines() {
    for (IncomingEvent& event : incoming_) {
      if (!event.changed || !event.read.isCalendar) continue;
      LineCounts sayNow;
      for (const std::string& line : event.read.lines) ++sayNow[line];
      // A file that still holds the event but says none of its lines (an empty calendar, its
      // events turned into tasks) removes them as much as a deleted file does.
      if (event.read.lines.empty() && !event.oldLines.empty()) {
        ++plan_.fromFolder.gone;
        plan_.fromFolder.goneItems.push_back(event.oldLines);
      }
      std::vector<std::string> kept;
      for (const std::string& line : event.oldLines) {
        if (takeOne(sayNow, line)) {
          kept.push_back(line);
        } else {
          planRemoval(event.fileName, line);
        }
      }
      event.oldLines = std::move(kept);
    }
  }

  // Whether the event gives one-time lines, and only those, for the text of a periodic line:
  // the line's rule gained exceptions (an occurrence deleted or moved on a phone).
  static bool givesAsOneTimeLines(const EventsRead& read, const std::string& line) {
    if (line.size() < 10 || event_edit::oneTimeDate(line)) return false;
    const std::string_view text = std::string_view(line).substr(10);
    bool asOneTimeLines = false;
    for (const std::string& said : read.lines) {
      if (!event_edit::oneTimeDate(said) || std::string_view(said).substr(10) != text) return false;
      asOneTimeLines = true;
    }
    return asOneTimeLines;
  }

  // A periodic line that an earlier sync kept for an event that now gives its occurrences one
  // by one goes, for those occurrences: what the lines of an event are depends on the event
  // alone, so that a machine that had the line and one that never had it show the same days
  // (the moved occurrence at its new date, none on a day left out).
  void givePeriodicLinesUp(const std::string& fileName, const EventsRead& now,
                           std::vector<std::string>& present) {
    LineCounts givenNow;
    for (const std::string& line : now.lines) ++givenNow[line];
    std::vector<std::string> staying;
    for (std::string& line : present) {
      if (!takeOne(givenNow, line) && givesAsOneTimeLines(now, line)) {
        planRemoval(fileName, line);
      } else {
        staying.push_back(std::move(line));
      }
    }
    present = std::move(staying);
  }

  void importArrivals() {
    for (IncomingEvent& event : incoming_) {
      if (event.adopted) continue;
      // An event file that is no calendar keeps the lines it gave before, if any.
      SyncedEvent remembered{event.fileName, eventContentHash(*event.content), event.oldLines};
      remembered.uids = uidsNotInName(event.fileName, event.read.uids);
      // A change from the server is another calendar's doing (this sync never changes its own
      // events in place).
      remembered.fromElsewhere =
          event.changed || event.readAgain || fromElsewhere(SyncedEvent{event.fileName, 0, {}, false});
      // An event read again as the last sync left it was reported then.
      const bool toldBefore = event.readAgain && !event.editedInPlace;
      if (!event.read.isCalendar) {
        report_.notTaken.push_back(event.fileName + ": " + event.read.problem);
      } else if (!event.duplicateOf.empty()) {
        remembered.fromElsewhere = true;
        remembered.keptLines = event.read.lines;
        report_.notTaken.push_back(event.fileName + ": " + joinedUids(event.read.uids) +
                                   ": the same event as " + event.duplicateOf + ", taken once");
      } else {
        LineCounts alreadyThere;
        for (const std::string& line : event.oldLines) ++alreadyThere[line];
        LineCounts kept;
        for (const std::string& line : event.keptLines) ++kept[line];
        for (const std::string& line : event.read.lines) {
          if (takeOne(alreadyThere, line)) continue;
          if (takeOne(kept, line)) {
            remembered.keptLines.push_back(line);
            continue;
          }
          // A line that another event gave up stays where it is, now for this event: the
          // reminder moved from one event file to another (a weekday taken out of a weekly
          // event on another machine, say).
          if (const auto pending = pendingRemovals_.find(line);
              pending != pendingRemovals_.end() && pending->second > 0) {
            --pending->second;
            ++cancelledRemovals_[line];
            remembered.lines.push_back(line);
            continue;
          }
          // Every event that says a line has a copy of its own in the file, so that the
          // reminder stays while any of them says it, and identical reminders stay as many.
          plan_.linesToAppend.push_back(line);
          remembered.lines.push_back(line);
          report_.linesAdded.push_back({event.fileName, line});
        }
        if (!toldBefore) {
          for (const std::string& problem : event.read.notTaken) {
            report_.notTaken.push_back(event.fileName + ": " + problem);
          }
        }
      }
      plan_.next.events.push_back(std::move(remembered));
    }
  }

  // The UIDs a file holds that its name does not tell, each once; none that a state line
  // could not hold.
  static std::vector<std::string> uidsNotInName(const std::string& fileName,
                                                const std::vector<std::string>& uids) {
    std::vector<std::string> kept;
    for (const std::string& uid : uids) {
      if (uid.find_first_of("\r\n") != std::string::npos || eventFileName(uid) == fileName) continue;
      if (std::find(kept.begin(), kept.end(), uid) == kept.end()) kept.push_back(uid);
    }
    return kept;
  }

  static std::string joinedUids(const std::vector<std::string>& uids) {
    std::string joined;
    for (const std::string& uid : uids) {
      if (joined.find(uid) != std::string::npos) continue;
      joined += (joined.empty() ? "" : ", ") + uid;
    }
    return joined;
  }

  void planRemoval(const std::string& fileName, const std::string& line) {
    plan_.linesToRemove.push_back(line);
    report_.linesRemoved.push_back({fileName, line});
    ++pendingRemovals_[line];
  }

  // Removals that an arriving event took back leave the plan and the report.
  void dropCancelledRemovals() {
    if (cancelledRemovals_.empty()) return;
    std::unordered_map<std::string, std::size_t> fromPlan = cancelledRemovals_;
    std::erase_if(plan_.linesToRemove, [&fromPlan](const std::string& line) {
      const auto found = fromPlan.find(line);
      if (found == fromPlan.end() || found->second == 0) return false;
      --found->second;
      return true;
    });
    std::unordered_map<std::string, std::size_t> fromReport = cancelledRemovals_;
    std::erase_if(report_.linesRemoved, [&fromReport](const SyncReport::Change& change) {
      const auto found = fromReport.find(change.line);
      if (found == fromReport.end() || found->second == 0) return false;
      --found->second;
      return true;
    });
  }

  const std::vector<std::string_view>& fileLines_;
  const std::map<std::string, std::string>& folder_;
  const CalendarCodec& codec_;
  SyncReport& report_;
  SyncPlan plan_;
  std::string priorZone_;            // the zone the lines of the state were made in
  bool zoneChanged_ = false;         // and this run's is another
  LineCounts unclaimed_;             // lines of the file no event stands for (yet)
  LineCounts newInFile_;             // lines of the file that no event of the last sync gave
  std::set<std::string> known_;      // folder files the state accounted for
  std::set<std::string> inState_;    // the file names of the last sync's events
  std::set<std::string> renamedTo_;  // files found to be events of the state under new names
  std::set<std::string> takenOver_;  // empty files a new line's event is written over
  // The files the state does not know, by the hash of their bytes, once an event is missing.
  std::optional<std::multimap<std::uint64_t, std::map<std::string, std::string>::const_iterator>>
      unknownByHash_;
  std::set<std::string> linesInState_;             // every line the last sync's events stood for
  std::map<std::string, std::string> uidHolders_;  // UID to the file that holds it
  std::vector<IncomingEvent> incoming_;
  std::unordered_map<std::string, IncomingEvent*> arrivedByUid_;  // new single events, not yet adopted
  // New events by each line they give, once per time they give it.
  std::unordered_map<std::string_view, std::vector<IncomingEvent*>> arrivedByLine_;
  std::unordered_map<std::string, std::size_t> pendingRemovals_;
  // Events from elsewhere whose every line the user removed, with their content.
  std::vector<std::pair<SyncedEvent, const std::string*>> whollyRemoved_;
  std::deque<std::string> editedTexts_;  // event texts changed in place, kept for the plan
  std::unordered_map<std::string, std::size_t> cancelledRemovals_;
};

}  // namespace

std::string eventFileName(std::string_view uid) {
  std::string name;
  for (const char c : uid) name += keptInFileName(c) ? c : '_';
  if (name.empty() || name.starts_with('.')) name.insert(0, "event");
  return name + std::string(kEventExtension);
}

SyncPlan planSync(const std::optional<SyncState>& prior, const std::vector<std::string_view>& fileLines,
                  const std::map<std::string, std::string>& folder, const CalendarCodec& codec,
                  SyncReport& report) {
  return Planner(fileLines, folder, codec, report).plan(prior);
}

}  // namespace pel::sync::detail
