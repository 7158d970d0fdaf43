#pragma once

#include <string>
#include <string_view>

namespace pel {

// Everything in which one program differs from the other, handed to the shared routines of
// the core, which name neither program: its name, its reminder file (the current folder's
// unless the user names another, see onFile) and that file's backup, the variable naming
// another file, whether the program keeps daily lines at all (tavrin neither lists nor writes
// them), what --help says and the texts its dialogs differ in. The names of the files beside
// the reminder file (its lock, set-asides, sync state, notification record) follow from its
// name by one rule each, where that file is kept. Both programs' descriptions stand side by
// side in programs/program_descriptions.h.
struct ReminderProgram {
  std::string name;            // "pelmark"
  std::string fileName;        // the file it works on: ownFileName unless the user chose another
  std::string backupFileName;  // fileName + ".bak"
  bool keepsDailyLines = true;
  std::string fileVariable;  // "PELMARK_FILE", naming another reminder file
  // The program's own file, in the current folder: the name its screens and --help give the
  // file whichever the user chose, and the configuration's key for choosing another.
  std::string ownFileName;

  // What --help says beyond what every program's help says.
  struct Help {
    std::string_view operands;  // "[DATE]"
    std::string_view summary;   // what the program is, in a few lines
    std::string_view details;   // paragraphs after the summary, each line ended by '\n'
  } help;

  // The texts and steps in which the add-reminder dialog and the purge-and-edit routine of one
  // program differ from the other's (the dialogs' book, ReminderBook, adds the file's names).
  struct DialogTexts {
    std::string_view periodicLegend;          // "D W M "
    std::string_view monthlyDayQuestion;      // "What day of the month1 do you want to be reminded"
    std::string_view yearlyDayQuestionStart;  // "What day of "
    std::string_view purgeTitleEnd;           // " file Routine", after "Purge TOLVA"
    bool emptyLineAfterTitle = true;
    bool hasPurgePass = true;           // asks the periodic question and purges unless editing
    std::string_view legendDelete;      // " to delete a line "
    bool legendOffersSetAside = true;   // the legend's "S" in colour 2
    std::string_view legendRest;        // " to set it aside anything else saves"
    std::string_view modeQuestion;      // "To edit any line in the file hit the E now, ..."
    std::string_view lineEditQuestion;  // "Hit an E to edit, D to delete this line or ..."
  } dialogs;
};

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
