#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/sync/mirror.h"
#include "tests/sync_model/intent.h"

// Two or three machines and a calendar server, in memory and in a folder of files, driven by a
// history of what users, phones and mishaps do to them. Each machine has its reminder file, its
// folder of event files with the sync's state, and the status of its folder sync tool; its sync
// is the real mirror in this process (with the tests' plain stand-in for the iCalendar mapping)
// between two runs of a stand-in for vdirsyncer, which copies the folder to and from the server
// as vdirsyncer does: items known by their UID, new ones both ways, changes (of their bytes,
// never of their names alone) both ways, a deletion where the other side did not change the
// item, a conflict where both changed it, settled as the pair's conflict resolution settles it.
namespace pel::sync_model {

enum class Op {
  add,              // a line of the pool appended (locked) to the machine's file
  addAgain,         // one of the file's carried lines appended again: a copy the user made
  addLocal,         // a line no calendar can carry
  appendRaw,        // a line appended by a script without the lock and with a bare line feed
  purge,            // one line of the file deleted
  retype,           // one line of the file replaced by another of the pool
  phoneNew,         // a phone creates an event with one line
  phoneRetitle,     // a phone renames one line of an event
  phoneExdate,      // a phone takes one of an event's several lines out (not drawn: see below)
  phoneOccurrence,  // a phone adds a moved occurrence (a line) to an event (not drawn)
  phoneDelete,      // a phone deletes an event (or moves it to another calendar)
  phoneMove,        // a client stores the same event under a new name
  phoneEmpty,       // a client leaves an event saying nothing (its UID kept)
  phoneEmptyAll,    // every event on the server left saying nothing: a fault, not a removal
  renameLocal,      // one event file of the machine's folder renamed
  renameAllLocal,   // every event file of the machine's folder renamed
  loseState,        // the sync's state deleted
  cutState,         // the sync's state cut short
  killMirror,       // the mirror killed at a point: its writes partly undone, its state old
  sync,             // the three steps: mirror, folder with server, mirror
  mirror,           // the mirror alone
  vdir,             // the folder sync alone
  vdirCut,          // the folder sync killed after a few of its actions
  ownNames,         // from now on the folder sync stores what it fetches under names of its own
  serverWins,       // from now on the folder sync settles a conflict with the server's version
};

struct Step {
  Op op = Op::sync;
  int machine = 0;
  int a = 0;
  int b = 0;
};

std::string stepText(const Step& step);
// Steps as stepText writes them, separated by ';'. Raises std::invalid_argument on a bad one.
std::vector<Step> parseHistory(const std::string& text);
std::string historyText(const std::vector<Step>& steps);

// The carried lines the users choose from: look-alikes on purpose (a trailing blank, a tab, a
// Latin-1 byte against its UTF-8 letter, a blank against an underscore).
const std::vector<std::string>& linePool();
const std::vector<std::string>& localPool();

class World {
 public:
  World(const std::filesystem::path& root, int machines);
  // A copy of `other` whose machines live under `root`.
  World(const World& other, const std::filesystem::path& root);

  int machines() const { return machines_; }
  // Carries out one step, then checks what must hold after every step; the problems found, or
  // "". Each problem starts with its kind in brackets, "[lost]", "[state]", ...
  std::string apply(const Step& step);
  // Syncs every machine in turn until nothing changes (a few rounds), as their users would,
  // forcing a refused removal only where a user removed reminders, then checks that the
  // machines agree with each other and with what their users meant.
  std::string converge();

  std::vector<std::string> fileLines(int machine) const;

 private:
  struct Item {
    std::string content;
    std::uint64_t etag = 0;
  };
  struct Known {  // what the folder sync tool remembers of one item
    std::string localName;
    std::uint64_t localHash = 0;
    std::string remoteName;
    std::uint64_t remoteEtag = 0;
  };
  struct Outcome {
    bool ran = true;           // false: refused or failed, with `error`
    bool refusedMass = false;  // refused as removing most of a side, with the force option named
    std::string error;
  };

  std::filesystem::path home(int machine) const;
  std::filesystem::path folder(int machine) const;
  std::filesystem::path statePath(int machine) const;
  SyncPlace place(int machine) const;
  std::map<std::string, std::string> folderFiles(int machine) const;  // every file, dot-files too

  Outcome runMirror(int machine, bool force, std::string& problems);
  Outcome runFolderSync(int machine, int actionLimit, bool force, std::string& problems);
  Outcome runThreeSteps(int machine, bool force, std::string& problems);
  void killMirror(int machine, int point, std::string& problems);

  std::string checkAlways() const;
  std::string checkState(int machine) const;
  std::vector<std::string> serverNames() const;
  std::string freshLine();
  std::string newName(const std::string& stem);

  std::filesystem::path root_;
  int machines_;
  CalendarCodec codec_;
  Intent intent_;
  std::map<std::string, Item> server_;
  std::vector<std::map<std::string, Known>> known_;  // per machine, by UID
  // Per machine: a user (on any machine, or a phone) removed reminders, so a refused removal
  // may be meant and the user forces it, through the folder sync too (vdirsyncer refuses to
  // empty a side of its own accord). Forcing removes only: a reminder no one removed is still
  // checked for on every machine.
  std::vector<bool> removedSinceSync_;
  bool massFault_ = false;   // a side was wiped by a fault: refusals are right, not failures
  bool ownNames_ = false;    // fetched items are stored under names of the folder sync's choosing
  bool serverWins_ = false;  // vdirsyncer's conflict_resolution = "b wins"
  std::uint64_t nextEtag_ = 1;
  int nextFresh_ = 1;
};

// The codec of the model: the tests' stand-in event text, with UIDs that tell every two lines
// apart (the bytes in hexadecimal, and the copy number).
CalendarCodec modelCodec();

struct HistoryResult {
  std::string problems;      // "" when every check held
  std::size_t failedAt = 0;  // the step after which the checks failed
};

// Runs `steps` on a fresh world of `machines` under `root`, checking after each step and, on a
// copy, after converging from there.
HistoryResult runHistory(const std::filesystem::path& root, int machines, const std::vector<Step>& steps);

// The kind of the first problem: "[lost]" of "[lost] B holds ...".
std::string problemKind(const std::string& problems);

}  // namespace pel::sync_model
