#pragma once

#include <string>

namespace pel {

// What differs between the two programs where their reminder file is read and written: the
// file (the current folder's unless the user names another, see onFile), its backup, the
// program's own name for messages, and whether the program keeps daily lines at all (tavrin
// neither lists nor writes them). The one description of a program's variant: the dialogs'
// books hold one, the exchanges and the agenda take one.
struct ReminderProgram {
  std::string name;            // "pelmark"
  std::string fileName;        // "tolva"
  std::string backupFileName;  // "tolva.bak"
  bool keepsDailyLines = true;
  std::string fileVariable;  // "PELMARK_FILE", naming another reminder file
};

inline const ReminderProgram kPelmarkProgram{"pelmark", "tolva", "tolva.bak", true, "PELMARK_FILE"};
inline const ReminderProgram kTavrinProgram{"tavrin", "things", "things.bak", false, "TAVRIN_FILE"};

// `program` with its reminder file moved to `path` and the backup beside it (`path` + ".bak");
// an empty `path` keeps the program's own file.
inline ReminderProgram onFile(ReminderProgram program, const std::string& path) {
  if (!path.empty()) {
    program.fileName = path;
    program.backupFileName = path + ".bak";
  }
  return program;
}

}  // namespace pel
