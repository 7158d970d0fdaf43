/*
 * Plays scripted histories of edits and syncs against a small world and returns each broken rule
 * as tagged text, where empty text means that none was broken. Each machine has a reminder file
 * and an event folder on disk, and all share one server held in memory. The mirror runs the
 * program's own sync between file and folder, while a modelled folder sync goes between folder and
 * server. User edits are also entered in a record of the copies meant, against which the checks
 * compare the files. After each step of a history, a copy of the world is synced until it should
 * have settled, so the live one keeps its unsynced differences.
 */
#include "tests/sync_model/model_world.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "core/errors/runtime_error.h"
#include "core/files/backups.h"
#include "core/files/file_lock.h"
#include "core/files/text_file.h"
#include "core/sync/sync_state.h"
#include "programs/program_descriptions.h"
#include "tests/core_sync/stand_in_codec.h"
#include "tests/support/temp_dir.h"

namespace pel::sync_model {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// The day every sync of the model runs on, as the mirror takes it.
constexpr int kToday = 20260315;
// Rounds over the machines that converge() allows. A refusal in an early round is forgiven,
// because the flag and the error text start anew with each round.
constexpr int kConvergeRounds = 4;
// converge() recognises this refusal by the end of the error text, so runFolderSync must put
// nothing after it.
constexpr std::string_view kOneSideEmpty = "one side of the folder sync is empty";

// Ties a step to its written name. The table is read both ways, by stepText and by parseHistory,
// so an Op without an entry prints as "?" and cannot be read back.
struct OpName {
  Op op;
  const char* name;
};
constexpr OpName kOpNames[] = {
    {Op::add, "add"},
    {Op::addAgain, "addAgain"},
    {Op::addLocal, "addLocal"},
    {Op::appendRaw, "appendRaw"},
    {Op::purge, "purge"},
    {Op::retype, "retype"},
    {Op::phoneNew, "phoneNew"},
    {Op::phoneRetitle, "phoneRetitle"},
    {Op::phoneExdate, "phoneExdate"},
    {Op::phoneOccurrence, "phoneOccurrence"},
    {Op::phoneDelete, "phoneDelete"},
    {Op::phoneMove, "phoneMove"},
    {Op::phoneEmpty, "phoneEmpty"},
    {Op::phoneEmptyAll, "phoneEmptyAll"},
    {Op::renameLocal, "renameLocal"},
    {Op::renameAllLocal, "renameAllLocal"},
    {Op::loseState, "loseState"},
    {Op::cutState, "cutState"},
    {Op::killMirror, "killMirror"},
    {Op::sync, "sync"},
    {Op::mirror, "mirror"},
    {Op::vdir, "vdir"},
    {Op::vdirCut, "vdirCut"},
    {Op::ownNames, "ownNames"},
    {Op::serverWins, "serverWins"},
};

// The casts matter where char is signed: a byte such as 0xe9 would be negative and index before
// the digits. As unsigned it is 233, so the shift gives 14 ("e") and the mask gives 9 ("9").
std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

// Machine 0 is "A", 1 is "B". The name is one character, which parseHistory insists on when it
// reads a step back.
std::string machineName(int machine) { return std::string(1, static_cast<char>('A' + machine)); }

// The UID an event file says, or, for one without, what vdirsyncer falls back on: its content.
std::string identOf(const CalendarCodec& codec, const std::string& content) {
  const EventsRead read = codec.readEvents(content);
  if (read.isCalendar && !read.uids.empty()) return read.uids.front();
  // Such an ident changes with every edit of the file, so the folder sync sees an edited file
  // without a UID as one item gone and another one new.
  return "#" + std::to_string(eventContentHash(content));
}

// Builds the event anew from the given lines and keeps its first UID, so that the folder sync
// still matches it as the same item, changed.
std::string withLines(const CalendarCodec& codec, const std::string& content,
                      const std::vector<std::string>& lines) {
  const EventsRead read = codec.readEvents(content);
  return sync_testing::eventText(read.uids.empty() ? "" : read.uids.front(), lines);
}

// Whether an event file is the export of its one line, unchanged since: what the sync writes
// for a line, and never changes in place.
bool unchangedExport(const CalendarCodec& codec, const std::string& content) {
  const EventsRead read = codec.readEvents(content);
  if (!read.isCalendar || read.uids.size() != 1 || read.lines.size() != 1) return false;
  // The event does not say which copy of the line it is, so the copies are exported in turn, from
  // 1 to 64, until one has the file's UID. A copy beyond that bound counts as changed.
  constexpr std::size_t kMostCopies = 64;
  for (std::size_t copy = 1; copy <= kMostCopies; ++copy) {
    const std::optional<EventFileText> exported = codec.exportLine(read.lines.front(), copy);
    if (!exported) return false;
    // A matching UID settles which copy it is; the text then decides. The same UID with other text
    // means that the file was edited in place.
    if (exported->uid == read.uids.front()) return exported->text == content;
  }
  return false;
}

// As `pelmark-sync --resolve-conflict` settles an item changed on both sides: a side that is
// the sync's own export of its line, unchanged, gives way to the other side's change. Nothing
// when both sides stay as they are (the stand-in's events hold no exceptions to merge).
std::optional<std::string> resolvedConflict(const CalendarCodec& codec, const std::string& local,
                                            const std::string& remote) {
  const bool localPlain = unchangedExport(codec, local);
  const bool remotePlain = unchangedExport(codec, remote);
  if (localPlain) return remote;
  if (remotePlain) return local;
  return std::nullopt;
}

// Whether a line travels to the other machines at all. Asking for copy 1 is enough, as the model's
// exportLine refuses by the line and not by the copy number.
bool carried(const CalendarCodec& codec, const std::string& line) {
  return codec.exportLine(line, 1).has_value();
}

}  // namespace

CalendarCodec modelCodec() {
  CalendarCodec codec = sync_testing::standInCodec();
  codec.exportLine = [](std::string_view line, std::size_t copy) -> std::optional<EventFileText> {
    // The size is tested first, which keeps the look at the first five bytes in bounds. "0101 2027
    // Ann" passes; "call Anna" has nine bytes and fails; "xx0101 YEAR Party, set aside" fails at
    // its first byte.
    if (line.size() < 10 ||
        !std::all_of(line.begin(), line.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }) ||
        line[4] != ' ') {
      return std::nullopt;
    }
    // The UID comes from the bytes of the line, so two machines that export the same line make the
    // same event and meet as one item, while lines that differ by a trailing space stay apart. The
    // second copy on a machine gets "-2" after the hex digits, the third "-3".
    std::string uid = "tolva-" + hex(line);
    if (copy > 1) uid += "-" + std::to_string(copy);
    uid += "@pelmark";
    return EventFileText{uid, sync_testing::eventText(uid, {std::string(line)})};
  };
  // The export's files end so; a phone's do not, and are changed only in place.
  codec.ownFileSuffix = "@pelmark.ics";
  return codec;
}

// Lines that the export accepts, several of them differing by one trailing byte, by the encoding
// of one letter or by a space against an underscore. Steps pick them by index modulo the size, so
// changing the order or the size changes what a written history means.
const std::vector<std::string>& linePool() {
  static const std::vector<std::string> pool = {
      "0101 2027 Ann",          "0101 2027 Ann ",        "0101 2027 Ann\t",       "0002 WEEK Choir, at 8",
      "0015 MONT Pay the rent", "0320 2026 Caf\xe9",     "0320 2026 Caf\xc3\xa9", "0101 2027 a b",
      "0101 2027 a_b",          "0228 2026 Past errand",
  };
  return pool;
}

// Lines that exportLine refuses. They must stay on the machine where they were added.
const std::vector<std::string>& localPool() {
  static const std::vector<std::string> pool = {"xx0101 YEAR Party, set aside", "call Anna"};
  return pool;
}

// Writes a step as name, machine letter and two numbers, such as "add B 3 0", which parseHistory
// can read. Both numbers are written even when the step uses neither.
std::string stepText(const Step& step) {
  for (const OpName& entry : kOpNames) {
    if (entry.op == step.op) {
      return std::string(entry.name) + " " + machineName(step.machine) + " " + std::to_string(step.a) + " " +
             std::to_string(step.b);
    }
  }
  return "?";
}

std::string historyText(const std::vector<Step>& steps) {
  std::string text;
  for (const Step& step : steps) text += (text.empty() ? "" : "; ") + stepText(step);
  return text;
}

// Reads what historyText writes: "add A 3 0; sync B 0 0" gives two steps. Spaces around the pieces
// do not matter.
std::vector<Step> parseHistory(const std::string& text) {
  std::vector<Step> steps;
  std::stringstream all(text);
  std::string one;
  while (std::getline(all, one, ';')) {
    std::stringstream words(one);
    std::string name;
    std::string machine;
    Step step;
    // A blank piece, such as the one after a closing semicolon, is skipped. A piece that has a
    // name but lacks the machine or a number is an error.
    if (!(words >> name)) continue;
    if (!(words >> machine >> step.a >> step.b) || machine.size() != 1)
      throw std::invalid_argument("bad step: " + one);
    // "B" gives 1. The letter is not checked against a number of machines here; apply() clamps it
    // to those its world has.
    step.machine = machine[0] - 'A';
    const auto found = std::find_if(std::begin(kOpNames), std::end(kOpNames),
                                    [&name](const OpName& entry) { return name == entry.name; });
    if (found == std::end(kOpNames)) throw std::invalid_argument("unknown step: " + name);
    step.op = found->op;
    steps.push_back(step);
  }
  return steps;
}

// Keeps the tag of the first problem, so "[lost] A lost ..." becomes "[lost]", and failures of one
// kind can be compared although their details differ. Text without a bracket comes back whole, and
// empty text stays empty.
std::string problemKind(const std::string& problems) {
  const std::size_t end = problems.find(']');
  return end == std::string::npos ? problems : problems.substr(0, end + 1);
}

World::World(const fs::path& root, int machines)
    : root_(root),
      machines_(machines),
      codec_(modelCodec()),
      intent_(static_cast<std::size_t>(machines)),
      known_(static_cast<std::size_t>(machines)),
      removedSinceSync_(static_cast<std::size_t>(machines), false) {
  // Each machine starts with an empty reminder file, an empty folder and no sync state. Making the
  // folder first also makes the home directory around it, which the file needs.
  for (int m = 0; m < machines_; ++m) {
    fs::create_directories(folder(m));
    writeFile(home(m) / "tolva", "");
  }
}

// The delegated copy takes over everything held in memory; the files are then copied below the new
// root. root_ has to be replaced before the world is used, or the copy would write into the files
// of the other.
World::World(const World& other, const fs::path& root) : World(other) {
  root_ = root;
  fs::create_directories(root_);
  fs::copy(other.root_, root_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

fs::path World::home(int machine) const { return root_ / machineName(machine); }
fs::path World::folder(int machine) const { return home(machine) / "vdir"; }
// The state lies inside the event folder, so snapshots by folderFiles() include it. killMirror()
// and the check of refused runs rely on that.
fs::path World::statePath(int machine) const { return folder(machine) / syncStateName("tolva"); }

SyncPlace World::place(int machine) const {
  return SyncPlace{onFile(kPelmarkProgram, (home(machine) / "tolva").string()), folder(machine).string()};
}

// Takes every regular file by name with its content, so that two snapshots can be compared as a
// whole.
std::map<std::string, std::string> World::folderFiles(int machine) const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder(machine))) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = readFile(entry.path());
  }
  return files;
}

std::vector<std::string> World::fileLines(int machine) const {
  return readAllLines((home(machine) / "tolva").string());
}

// Returns a copy of the names, which lets callers replace or erase server items while they walk
// the list.
std::vector<std::string> World::serverNames() const {
  std::vector<std::string> names;
  for (const auto& [name, item] : server_) names.push_back(name);
  return names;
}

// The number makes each line new to the world, so its meant count can start at 1. The line has the
// form that the model's export accepts.
std::string World::freshLine() { return "0704 2026 Phone " + std::to_string(nextFresh_++); }

// Shares its counter with freshLine(), so a number is not handed out twice: if "phone" gets
// "phone-7.ics", the next line or name gets 8.
std::string World::newName(const std::string& stem) {
  return stem + "-" + std::to_string(nextFresh_++) + ".ics";
}

World::Outcome World::runMirror(int machine, bool force, std::string& problems) {
  // Both sides are read before the run, because a sync that refuses must leave the file and the
  // folder, state included, byte for byte as they were.
  const std::string fileBefore = readFile(home(machine) / "tolva");
  const auto folderBefore = folderFiles(machine);
  Outcome outcome;
  try {
    SyncOptions options;
    options.forceDelete = force;
    options.lockWait = std::chrono::milliseconds(0);
    // A fixed day lets a history give the same result whenever it is run.
    options.today = kToday;
    syncReminderFile(place(machine), codec_, options);
  } catch (const RuntimeError& error) {
    outcome.ran = false;
    outcome.error = error.what();
    // Marks the refusal that a forced run would get past, which converge() may then try. It takes
    // both the error number and the option named in the message, so other errors with the same
    // number do not count.
    outcome.refusedMass = error.number() == error_number::kIllegalFunctionCall &&
                          outcome.error.find("--force-delete") != std::string::npos;
    if (readFile(home(machine) / "tolva") != fileBefore || folderFiles(machine) != folderBefore)
      problems += "[refusal changed] " + machineName(machine) +
                  "'s refused sync changed a side: " + outcome.error + "\n";
    return outcome;
  }
  // Reached only when the sync ended without an error, which is when state, folder and file have
  // to agree.
  problems += checkState(machine);
  return outcome;
}

// As vdirsyncer syncs one collection: every item by its UID, against what the last run left.
World::Outcome World::runFolderSync(int machine, int actionLimit, bool force, std::string& problems) {
  // Both sides are first listed by ident, and each ident is then settled by three questions: is it
  // in the folder, is it on the server, and did the last run know it. The refusals that concern a
  // whole side come before the first change.
  Outcome outcome;
  // A reference, so what this run settles is what the next run of this machine compares with.
  auto& known = known_[static_cast<std::size_t>(machine)];
  std::map<std::string, std::pair<std::string, std::string>> local;  // UID: name, content
  for (const auto& entry : fs::directory_iterator(folder(machine))) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.') || !name.ends_with(".ics") || !entry.is_regular_file()) continue;
    const std::string content = readFile(entry.path());
    const std::string ident = identOf(codec_, content);
    // Two files with one ident cannot be told apart, so the run stops before it changes anything.
    // Unlike the refusal to empty a side, this is also reported as a problem, since the mirror
    // should not leave such a folder.
    if (local.count(ident)) {
      outcome.ran = false;
      outcome.error = machineName(machine) + ": two files in the folder with the UID " + ident;
      problems += "[duplicate UID] " + outcome.error + "\n";
      return outcome;
    }
    local[ident] = {name, content};
  }
  std::map<std::string, std::string> remote;  // UID: name on the server
  for (const auto& [name, item] : server_) {
    const std::string ident = identOf(codec_, item.content);
    if (remote.count(ident)) {
      outcome.ran = false;
      outcome.error = "two events on the server with the UID " + ident;
      problems += "[duplicate UID] " + outcome.error + "\n";
      return outcome;
    }
    remote[ident] = name;
  }
  // vdirsyncer refuses to empty a side that the last run left with items, unless forced.
  if (!force && !known.empty() && (local.empty() != remote.empty())) {
    // At a first run `known` is empty and this is not reached: an empty side is then simply filled
    // from the other.
    outcome.ran = false;
    outcome.error = machineName(machine) + ": " + std::string(kOneSideEmpty);
    return outcome;
  }
  // The idents of the last run belong in the set too, as an item gone from both sides would
  // otherwise stay in `known`.
  std::set<std::string> idents;
  for (const auto& [ident, item] : local) idents.insert(ident);
  for (const auto& [ident, name] : remote) idents.insert(ident);
  for (const auto& [ident, was] : known) idents.insert(ident);
  int actions = 0;
  // Asks leave for one change and counts the request. A negative limit grants every one without
  // counting. With a limit of 2 the third request is refused and leaves the count at 3, which
  // marks the run as killed at the end; a run that needs just two changes ends normally.
  const auto act = [&]() { return actionLimit < 0 || actions++ < actionLimit; };
  const auto upload = [&](const std::string& ident, const std::string& name, const std::string& content) {
    // An item already on the server keeps its name there. A new one takes the name of the local
    // file, unless another event holds that name, which storing would overwrite.
    std::string remoteName = remote.count(ident) ? remote.at(ident) : name;
    if (!remote.count(ident) && server_.count(remoteName)) remoteName = newName("upload");
    server_[remoteName] = Item{content, nextEtag_++};
    // One hash is kept for both sides, because they hold the same bytes from here on.
    known[ident] = Known{name, eventContentHash(content), remoteName, server_[remoteName].etag};
  };
  const auto download = [&](const std::string& ident, const std::string& remoteName) {
    const Item& item = server_.at(remoteName);
    // A file already in the folder is overwritten under its own name. A new one takes the server's
    // name, or a fresh one when the client names files itself or the name is taken.
    std::string name = local.count(ident) ? local.at(ident).first : remoteName;
    if (!local.count(ident) && (ownNames_ || fs::exists(folder(machine) / name))) name = newName("download");
    writeFile(folder(machine) / name, item.content);
    known[ident] = Known{name, eventContentHash(item.content), remoteName, item.etag};
  };
  // The conflict resolution the pair names (`pelmark-sync --resolve-conflict`): both sides get
  // the merged text, or the conflict stays and is reported.
  const auto conflict = [&](const std::string& ident, const std::string& localName,
                            const std::string& remoteName) {
    const std::string& localContent = local.at(ident).second;
    const std::optional<std::string> merged =
        resolvedConflict(codec_, localContent, server_.at(remoteName).content);
    // `known` is left as it was, so the next run meets the same conflict again. The loop still
    // goes on to the other idents.
    if (!merged) {
      outcome.ran = false;
      outcome.error = machineName(machine) + ": conflict on " + ident;
      return;
    }
    // The settlement counts as one change even if it writes to both sides.
    if (!act()) return;
    // A side that already holds the merged text is left alone, so the server item gets a new etag
    // only when its content changes.
    if (*merged != localContent) writeFile(folder(machine) / localName, *merged);
    if (*merged != server_.at(remoteName).content) server_[remoteName] = Item{*merged, nextEtag_++};
    known[ident] = Known{localName, eventContentHash(*merged), remoteName, server_.at(remoteName).etag};
  };
  for (const std::string& ident : idents) {
    const auto l = local.find(ident);
    const auto r = remote.find(ident);
    const auto k = known.find(ident);
    const bool hasLocal = l != local.end();
    const bool hasRemote = r != remote.end();
    // New since the last run. An item on one side is copied to the other.
    if (k == known.end()) {
      if (hasLocal && !hasRemote) {
        if (act()) upload(ident, l->second.first, l->second.second);
      } else if (!hasLocal && hasRemote) {
        if (act()) download(ident, r->second);
      } else if (hasLocal && hasRemote) {
        // Both sides came to the same bytes by themselves, as when two machines add the same line.
        // It is only recorded, which does not count as a change against the limit.
        if (l->second.second == server_.at(r->second).content) {
          known[ident] = Known{l->second.first, eventContentHash(l->second.second), r->second,
                               server_.at(r->second).etag};
        } else if (serverWins_) {
          if (act()) download(ident, r->second);
        } else {
          conflict(ident, l->second.first, r->second);
        }
      }
      continue;
    }
    // As vdirsyncer tells a change: by the item's content, never by its name alone (a file
    // renamed, or an item stored anew under another name with the same bytes, is unchanged).
    // Both sides held the same bytes after the last run.
    const Known was = k->second;
    // The presence test comes first because the iterator may not be read when the item is missing.
    const bool localChanged = hasLocal && eventContentHash(l->second.second) != was.localHash;
    const bool remoteChanged = hasRemote && eventContentHash(server_.at(r->second).content) != was.localHash;
    if (!hasLocal && !hasRemote) {
      known.erase(ident);
    } else if (!hasLocal) {
      // A refused change leaves `known` untouched, so a later run finds the same difference and
      // finishes the work.
      if (!act()) continue;
      // A change outweighs a deletion: an event edited on the server comes back to the folder, and
      // only an unedited one is deleted there. The branch for items missing on the server mirrors
      // this.
      if (remoteChanged) {
        download(ident, r->second);
      } else {
        server_.erase(r->second);
        known.erase(ident);
      }
    } else if (!hasRemote) {
      if (!act()) continue;
      if (localChanged) {
        upload(ident, l->second.first, l->second.second);
      } else {
        fs::remove(folder(machine) / l->second.first);
        known.erase(ident);
      }
    } else if (localChanged && remoteChanged) {
      if (l->second.second == server_.at(r->second).content) {
        known[ident] =
            Known{l->second.first, eventContentHash(l->second.second), r->second, server_.at(r->second).etag};
      } else if (serverWins_) {
        if (act()) download(ident, r->second);
      } else {
        conflict(ident, l->second.first, r->second);
      }
    } else if (localChanged) {
      if (act()) upload(ident, l->second.first, l->second.second);
    } else if (remoteChanged) {
      if (act()) download(ident, r->second);
    } else {
      // The content is the same on both sides, so only the names are brought up to date, which is
      // how a rename is followed without a transfer.
      known[ident].localName = l->second.first;
      known[ident].remoteName = r->second;
    }
  }
  // True only if a change was refused. Changes made before that stay, along with their entries in
  // `known`.
  if (actionLimit >= 0 && actions > actionLimit) {
    outcome.ran = false;
    outcome.error = "killed";
  }
  return outcome;
}

World::Outcome World::runThreeSteps(int machine, bool force, std::string& problems) {
  // The first mirror brings edits of the file into the folder, the folder sync exchanges them with
  // the server, and the second mirror takes what came down into the file. A step that fails ends
  // the run, and its outcome is the one returned.
  Outcome first = runMirror(machine, force, problems);
  if (!first.ran) return first;
  Outcome middle = runFolderSync(machine, -1, force, problems);
  if (!middle.ran) return middle;
  return runMirror(machine, force, problems);
}

// A mirror killed at `point`: the state of the run before stays, and of the event files the
// run wrote or removed, all (point 1), half (point 2) or none (point 0) are as they were.
void World::killMirror(int machine, int point, std::string& problems) {
  // The kill is imitated by letting the mirror finish and then putting files of the folder back
  // from this snapshot. The reminder file itself keeps what the run wrote.
  const auto before = folderFiles(machine);
  const Outcome outcome = runMirror(machine, false, problems);
  // A refused run is expected to have changed nothing, so there is nothing to put back.
  if (!outcome.ran) return;
  const std::string state = syncStateName("tolva");
  const auto after = folderFiles(machine);
  std::set<std::string> names;
  for (const auto& [name, content] : before) names.insert(name);
  for (const auto& [name, content] : after) names.insert(name);
  int changed = 0;
  for (const std::string& name : names) {
    // Other files, such as a lock, stay as the finished run left them.
    if (name != state && !name.ends_with(".ics")) continue;
    const auto was = before.find(name);
    const auto now = after.find(name);
    const bool same = was != before.end() && now != after.end() && was->second == now->second;
    if (same || (was == before.end() && now == after.end())) continue;
    // The state is put back at every point. At point 2 the changed event files are counted in name
    // order and every other one is put back: of a, b and c, a and c return to their old form and b
    // stays new.
    const bool undo = name == state || point % 3 == 1 || (point % 3 == 2 && changed++ % 2 == 0);
    if (!undo) continue;
    // A file that the run created is removed; one that it changed or removed gets its old content
    // again.
    if (was == before.end()) {
      fs::remove(folder(machine) / name);
    } else {
      writeFile(folder(machine) / name, was->second);
    }
  }
}

std::string World::apply(const Step& step) {
  std::string problems;
  // The numbers of a step are fitted to what exists, here and by index(), so a generated history
  // need not know the state of the world. A step that finds nothing to act on does nothing.
  const int m = std::clamp(step.machine, 0, machines_ - 1);
  // The size must not be 0, hence the tests for emptiness before its uses. A value of 12 in a pool
  // of ten picks entry 2.
  const auto index = [](int value, std::size_t size) { return static_cast<std::size_t>(value) % size; };
  const std::string tolva = (home(m) / "tolva").string();
  // Reads the file again at each call. The steps call it after writing, so the new line is part of
  // the count passed to the record.
  const auto count = [&](const std::string& line) {
    const auto lines = fileLines(m);
    return static_cast<long>(std::count(lines.begin(), lines.end(), line));
  };
  const auto serverEvent = [&](int value) -> std::optional<std::string> {
    const auto names = serverNames();
    if (names.empty()) return std::nullopt;
    return names[index(value, names.size())];
  };
  // A deletion on the phone reaches the machines through later syncs, so each of them may meet a
  // mass deletion that was really meant. converge() forces a refused run only where this flag is
  // set.
  const auto removedByPhone = [&](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) intent_.removedOne(line);
    std::fill(removedSinceSync_.begin(), removedSinceSync_.end(), true);
  };
  const auto linesOf = [&](const std::string& name) {
    return codec_.readEvents(server_.at(name).content).lines;
  };
  const auto changeOnServer = [&](const std::string& name, std::string content) {
    server_[name] = Item{std::move(content), nextEtag_++};
  };

  switch (step.op) {
    case Op::add: {
      const std::string& line = linePool()[index(step.a, linePool().size())];
      appendLine(tolva, line);
      intent_.added(line, count(line));
      break;
    }
    case Op::addAgain: {
      // Repeats a line that the file already has, which makes a real second copy. Lines that do
      // not travel are left out, as their copies are recorded per machine.
      std::vector<std::string> lines;
      for (const std::string& line : fileLines(m))
        if (carried(codec_, line)) lines.push_back(line);
      if (lines.empty()) break;
      const std::string line = lines[index(step.a, lines.size())];
      appendLine(tolva, line);
      intent_.added(line, count(line));
      break;
    }
    case Op::addLocal: {
      const std::string& line = localPool()[index(step.a, localPool().size())];
      appendLine(tolva, line);
      // Recorded for this machine alone, since no other one may ever get the line.
      intent_.addedLocal(static_cast<std::size_t>(m), line);
      break;
    }
    case Op::appendRaw: {
      const std::string& line = linePool()[index(step.a, linePool().size())];
      std::string content = readFile(tolva);
      // As `printf '%s\n' ... >> tolva` does: after a last line without its end, a new one.
      if (!content.empty() && content.back() != '\n') content += '\n';
      writeFile(tolva, content + line + "\n");
      intent_.added(line, count(line));
      break;
    }
    case Op::purge:
    case Op::retype: {
      std::vector<std::string> lines = fileLines(m);
      if (lines.empty()) break;
      const std::size_t at = index(step.a, lines.size());
      // A copy, because the entry is erased or overwritten below while the record still needs the
      // old text.
      const std::string old = lines[at];
      if (carried(codec_, old)) {
        intent_.removedOne(old);
      } else {
        --intent_.localOnly[static_cast<std::size_t>(m)][old];
      }
      std::fill(removedSinceSync_.begin(), removedSinceSync_.end(), true);
      if (step.op == Op::purge) {
        lines.erase(lines.begin() + static_cast<long>(at));
        rewriteLines(tolva, lines);
      } else {
        // Retyping is one removal and one addition. The new line may equal the old one or one
        // elsewhere in the file, so it is counted after the rewrite.
        const std::string& line = linePool()[index(step.b, linePool().size())];
        lines[at] = line;
        rewriteLines(tolva, lines);
        intent_.added(line, count(line));
      }
      break;
    }
    case Op::phoneNew: {
      const std::string name = newName("phone");
      const std::vector<std::string> lines = {freshLine()};
      // The UID is built from the file name, as in "phone-7.ics-uid". It lacks the ending of the
      // exported ones, so the codec can tell the event from an export.
      changeOnServer(name, sync_testing::eventText(name + "-uid", lines));
      for (const std::string& line : lines) intent_.added(line, 1);
      break;
    }
    case Op::phoneRetitle:
    case Op::phoneExdate:
    case Op::phoneOccurrence: {
      const auto name = serverEvent(step.a);
      if (!name) break;
      std::vector<std::string> lines = linesOf(*name);
      // An occurrence adds a line to the event. The other two steps take one away, and phoneExdate
      // needs two or more, so that the event is not left without lines.
      if (step.op == Op::phoneOccurrence) {
        lines.push_back(freshLine());
        intent_.added(lines.back(), 1);
      } else if (lines.empty() || (step.op == Op::phoneExdate && lines.size() < 2)) {
        break;
      } else {
        const std::size_t at = index(step.b, lines.size());
        removedByPhone({lines[at]});
        if (step.op == Op::phoneRetitle) {
          lines[at] = freshLine();
          intent_.added(lines[at], 1);
        } else {
          lines.erase(lines.begin() + static_cast<long>(at));
        }
      }
      changeOnServer(*name, withLines(codec_, server_.at(*name).content, lines));
      break;
    }
    case Op::phoneDelete: {
      const auto name = serverEvent(step.a);
      if (!name) break;
      // The lines are read from the server, so they have to be recorded before the event is
      // erased.
      removedByPhone(linesOf(*name));
      server_.erase(*name);
      break;
    }
    case Op::phoneMove: {
      const auto name = serverEvent(step.a);
      if (!name) break;
      // The same content, UID included, goes back under a new name. The folder sync should see no
      // change, so nothing is entered in the record.
      const std::string content = server_.at(*name).content;
      server_.erase(*name);
      changeOnServer(newName("moved"), content);
      break;
    }
    case Op::phoneEmpty: {
      const auto name = serverEvent(step.a);
      if (!name) break;
      // The event stays on the server with its UID but without lines. This counts as a removal the
      // user meant, unlike the emptying of all events below.
      removedByPhone(linesOf(*name));
      changeOnServer(*name, withLines(codec_, server_.at(*name).content, {}));
      break;
    }
    case Op::phoneEmptyAll: {
      if (server_.empty()) break;
      // Treated as a fault and not as a wish: no line is recorded as removed. From then on
      // converge() accepts refusals, but not the loss of a line.
      massFault_ = true;
      for (const std::string& name : serverNames())
        changeOnServer(name, withLines(codec_, server_.at(name).content, {}));
      break;
    }
    case Op::renameLocal:
    case Op::renameAllLocal: {
      std::vector<std::string> names;
      for (const auto& [name, content] : folderFiles(m))
        if (name.ends_with(".ics") && !name.starts_with('.')) names.push_back(name);
      if (names.empty()) break;
      if (step.op == Op::renameAllLocal) {
        // To the mirror this can look like every known file gone at once, so a refusal is accepted
        // here too.
        massFault_ = true;
      } else {
        names = {names[index(step.a, names.size())]};
      }
      for (const std::string& name : names) fs::rename(folder(m) / name, folder(m) / newName("renamed"));
      break;
    }
    case Op::loseState:
      // The next mirror has to work from the file and the folder alone.
      fs::remove(statePath(m));
      break;
    case Op::cutState:
      if (fs::exists(statePath(m))) {
        const std::string state = readFile(statePath(m));
        // Keeps the first half of the bytes, as a write broken off midway would.
        writeFile(statePath(m), state.substr(0, state.size() / 2));
      }
      break;
    case Op::killMirror:
      killMirror(m, step.a, problems);
      break;
    case Op::sync:
      // The outcome is dropped in the sync steps: a refusal in the middle of a history is allowed,
      // and only broken rules reach `problems`.
      runThreeSteps(m, false, problems);
      break;
    case Op::mirror:
      runMirror(m, false, problems);
      break;
    case Op::vdir:
      runFolderSync(m, -1, false, problems);
      break;
    case Op::vdirCut:
      // Limits run from 0 to 3, and 0 stops the run before its first change.
      runFolderSync(m, step.a % 4, false, problems);
      break;
    case Op::ownNames:
      // Like serverWins, this stays on for the rest of the history and is taken over by the copies
      // that converge.
      ownNames_ = true;
      break;
    case Op::serverWins:
      serverWins_ = true;
      break;
  }
  return problems + checkAlways();
}

// What holds at every moment: no stray files, no line no one added, no more copies than meant,
// each machine's own lines as they were.
std::string World::checkAlways() const {
  std::string problems;
  for (int m = 0; m < machines_; ++m) {
    const std::string name = machineName(m);
    const std::set<std::string> homeNames = {
        "tolva", "tolva.bak", "vdir",
        fs::path(lockFileFor((home(m) / "tolva").string())).filename().string()};
    // The older generations of the backup are kept beside it, as many as the rewrites made.
    const auto olderBackup = [&](const std::string& file) {
      // Runs to one below the limit, because the newest backup, "tolva.bak" itself, is already
      // among the allowed names.
      for (int generation = 1; generation < kMostBackups; ++generation) {
        if (file == fs::path(backupGenerationName((home(m) / "tolva.bak").string(), generation)).filename().string())
          return true;
      }
      return false;
    };
    for (const auto& entry : fs::directory_iterator(home(m))) {
      const std::string file = entry.path().filename().string();
      if (!homeNames.count(file) && !olderBackup(file))
        problems += "[stray] " + name + " has " + entry.path().filename().string() + " beside its file\n";
    }
    // The state, the lock and "tolva.sync" may lie beside the events. Anything else that is hidden
    // or lacks the .ics ending counts as stray.
    const std::string lock = fs::path(lockFileFor((folder(m) / "tolva.sync").string())).filename().string();
    for (const auto& entry : fs::directory_iterator(folder(m))) {
      const std::string file = entry.path().filename().string();
      if (file == syncStateName("tolva") || file == lock || file == "tolva.sync") continue;
      if (file.starts_with('.') || !file.ends_with(".ics"))
        problems += "[stray] " + name + "'s folder has " + file + "\n";
    }
    const Counts all = countsOf(fileLines(m));
    problems += intent_.checkLocal(name, static_cast<std::size_t>(m), all);
    const Counts carriedNow = intent_.carriedOf(static_cast<std::size_t>(m), all);
    // Only too many copies are wrong at this point. Too few may just mean that a change has not
    // yet arrived from another machine.
    for (const auto& [line, held] : carriedNow) {
      const auto meant = intent_.copiesMeant.find(line);
      if (meant == intent_.copiesMeant.end()) {
        problems += "[invented] " + name + " holds \"" + line + "\", which no one added\n";
      } else if (held > meant->second) {
        problems += "[duplicate] " + name + " holds \"" + line + "\" " + std::to_string(held) +
                    " times, at most " + std::to_string(meant->second) + " meant\n";
      }
    }
  }
  return problems;
}

// After a sync that ran: the state names each event file of the folder once, as it is now, with
// the lines it gives, and those are the carried lines of the file.
std::string World::checkState(int machine) const {
  const std::string name = machineName(machine);
  std::optional<SyncState> state;
  // A state that cannot be read becomes a problem of its own, and the checks that need its content
  // are left out.
  try {
    state = readSyncState(statePath(machine).string());
  } catch (const RuntimeError& error) {
    return "[state] " + name + "'s state cannot be read after its sync: " + error.what() + "\n";
  }
  if (!state) return "[state] " + name + " has no state after its sync\n";
  std::string problems;
  std::map<std::string, std::string> files;
  for (const auto& [file, content] : folderFiles(machine))
    if (file.ends_with(".ics") && !file.starts_with('.')) files[file] = content;
  // No two event files hold the same UID: the folder sync would refuse the folder.
  std::map<std::string, std::string> uids;
  for (const auto& [file, content] : files) {
    const EventsRead read = codec_.readEvents(content);
    // Files without a UID have nothing to compare here.
    if (!read.isCalendar || read.uids.empty()) continue;
    // emplace keeps the first file with this UID and hands it back when a second one comes, so the
    // message can name both.
    const auto [other, fresh] = uids.emplace(read.uids.front(), file);
    if (!fresh)
      problems +=
          "[duplicate UID] " + name + "'s sync left " + other->second + " and " + file + " with one UID\n";
  }
  std::set<std::string> named;
  std::vector<std::string> stateLines;
  for (const SyncedEvent& event : state->events) {
    if (!named.insert(event.fileName).second)
      problems += "[state] " + name + "'s state names " + event.fileName + " twice\n";
    const auto file = files.find(event.fileName);
    if (file == files.end()) {
      problems += "[state] " + name + "'s state names " + event.fileName + ", which is not in the folder\n";
      continue;
    }
    if (eventContentHash(file->second) != event.contentHash)
      problems += "[state] " + name + "'s state has another hash for " + event.fileName + "\n";
    const EventsRead read = codec_.readEvents(file->second);
    // Compared as counts, so the order of the lines does not matter but their number does.
    if (read.isCalendar && countsOf(read.lines) != countsOf(event.lines))
      problems += "[state] " + name + "'s state gives other lines for " + event.fileName + " than it says\n";
    stateLines.insert(stateLines.end(), event.lines.begin(), event.lines.end());
  }
  // The other direction: the loop above finds entries without a file, this one files without an
  // entry.
  for (const auto& [file, content] : files) {
    if (!named.count(file)) problems += "[state] " + name + "'s state does not name " + file + "\n";
  }
  std::vector<std::string> carriedLines;
  for (const std::string& line : fileLines(machine))
    if (carried(codec_, line)) carriedLines.push_back(line);
  // Copies count as well: a line held twice in the file has to be given twice by the events that
  // the state names.
  if (countsOf(carriedLines) != countsOf(stateLines))
    problems += "[state] " + name + "'s state and file hold different carried lines\n";
  return problems;
}

std::string World::converge() {
  std::string problems;
  // What each machine held before the rounds. It is needed only if syncs are still refused at the
  // end, to show that nothing was lost.
  std::vector<Counts> before;
  for (int m = 0; m < machines_; ++m)
    before.push_back(intent_.carriedOf(static_cast<std::size_t>(m), countsOf(fileLines(m))));
  bool refused = false;
  std::string lastErrors;
  for (int round = 0; round < kConvergeRounds; ++round) {
    refused = false;
    lastErrors.clear();
    for (int m = 0; m < machines_; ++m) {
      // A user who was told that the state is damaged removes it, as the message says.
      const Outcome outcome = [&] {
        Outcome first = runThreeSteps(m, false, problems);
        if (!first.ran && first.error.find("is damaged or no sync state") != std::string::npos) {
          fs::remove(statePath(m));
          return runThreeSteps(m, false, problems);
        }
        // Forcing stands for a user who knows of the deletion and confirms it. After a mass fault
        // nobody would, so the refusal stands.
        const bool meant = removedSinceSync_[static_cast<std::size_t>(m)] && !massFault_;
        if (!first.ran && meant && (first.refusedMass || first.error.ends_with(kOneSideEmpty)))
          return runThreeSteps(m, true, problems);
        return first;
      }();
      if (!outcome.ran) {
        refused = true;
        lastErrors += "  " + machineName(m) + ": " + outcome.error + "\n";
      }
    }
  }
  problems += checkAlways();
  // Without a mass fault there is no good reason for a sync to fail in the last round.
  if (refused && !massFault_) {
    problems += "[no convergence] a sync still fails after " + std::to_string(kConvergeRounds) +
                " rounds:\n" + lastErrors;
  }
  if (refused && massFault_) {
    // Refusing is right; losing what the machine held is not.
    for (int m = 0; m < machines_; ++m) {
      // Compares counts, so a line held twice before and once now is lost. Lines that the history
      // removed on purpose are exempt.
      const Counts now = intent_.carriedOf(static_cast<std::size_t>(m), countsOf(fileLines(m)));
      for (const auto& [line, held] : before[static_cast<std::size_t>(m)]) {
        const auto found = now.find(line);
        if (!intent_.removed.count(line) && (found == now.end() ? 0 : found->second) < held)
          problems += "[lost] " + machineName(m) + " lost \"" + line + "\" while its syncs were refused\n";
      }
    }
    // The checks below are left out, since machines whose syncs are refused may rightly differ
    // from each other.
    return problems;
  }
  // Machine A is the measure for the others and for the server. It gets a null pointer itself,
  // having nothing to be compared with.
  const Counts first = intent_.carriedOf(0, countsOf(fileLines(0)));
  for (int m = 0; m < machines_; ++m) {
    const std::string found = intent_.checkMachine(
        machineName(m), intent_.carriedOf(static_cast<std::size_t>(m), countsOf(fileLines(m))),
        m == 0 ? nullptr : &first);
    if (!found.empty()) problems += "[converged] " + found;
  }
  // The server holds each reminder once, as every machine does.
  std::vector<std::string> onServer;
  for (const auto& [name, item] : server_) {
    const auto lines = codec_.readEvents(item.content).lines;
    onServer.insert(onServer.end(), lines.begin(), lines.end());
  }
  if (countsOf(onServer) != first) problems += "[converged] the server's events do not give A's lines\n";
  // Once converged, another round changes nothing.
  std::vector<std::string> filesBefore;
  // The bytes are kept, not the counts, so that a mere change of order or line ends is noticed
  // too.
  for (int m = 0; m < machines_; ++m) filesBefore.push_back(readFile(home(m) / "tolva"));
  const auto serverBefore = serverNames();
  // A refusal here goes unreported as such; what counts is whether files or server names differ
  // afterwards.
  for (int m = 0; m < machines_; ++m) runThreeSteps(m, false, problems);
  for (int m = 0; m < machines_; ++m) {
    if (readFile(home(m) / "tolva") != filesBefore[static_cast<std::size_t>(m)])
      problems += "[unsettled] " + machineName(m) + "'s file changes again after converging\n";
  }
  if (serverNames() != serverBefore) problems += "[unsettled] the server changes again after converging\n";
  return problems;
}

HistoryResult runHistory(const fs::path& root, int machines, const std::vector<Step>& steps) {
  // Everything below `root` is deleted first, so the caller must pass a directory that holds
  // nothing else.
  fs::remove_all(root);
  World world(root / "live", machines);
  HistoryResult result;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::string problems = world.apply(steps[i]);
    if (problems.empty()) {
      // A problem found by the step itself skips this, so the result names the earliest sign of
      // trouble. Converging a copy keeps later steps working on unsynced differences.
      World copy(world, root / "converged");
      problems = copy.converge();
      // The next copy overwrites files but removes none, so leftovers of this one would mix with
      // it.
      fs::remove_all(root / "converged");
    }
    if (!problems.empty()) {
      // Stops at the first failing step. Its index is counted from 0, so the steps up to and
      // including it are the history that fails.
      result.problems = problems;
      result.failedAt = i;
      return result;
    }
  }
  return result;
}

}  // namespace pel::sync_model
