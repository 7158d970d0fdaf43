#include "tavrin/menu.h"

#include <string>
#include <string_view>

#include "core/dialogs/add_reminder.h"
#include "core/dialogs/purge_edit.h"
#include "core/dialogs/reminder_book.h"
#include "core/files/text_file.h"
#include "core/reminders/reminder_file.h"
#include "core/text/text.h"
#include "tavrin/date_text_prompt.h"
#include "tavrin/next_day.h"
#include "tavrin/shell.h"

namespace pel {
namespace {

// The command key pressed, upper-cased, or 0 for a key the menu ignores (other characters,
// Enter, special keys).
char commandKey(const std::string& key) {
  if (key.size() != 1) return 0;
  const std::string upper = text::upperCase(key);
  return text::find("SEQTADP", upper) > 0 ? upper.front() : 0;
}

char waitForCommand(Console& console) {
  while (true) {
    if (const char command = commandKey(console.readKey())) return command;
  }
}

// The shell command that lists the file: whatever its name, cat takes it as a file, never as an
// option ("-n", "--version") or as its standard input ("-").
std::string listingCommand(std::string_view fileName) {
  const std::string path = fileName.starts_with('-') ? "./" + std::string(fileName) : std::string(fileName);
  return "cat -- " + shellWord(path);
}

}  // namespace

MenuOutcome runMenu(Console& console, AgendaState& state, const Environment& environment) {
  const ReminderBook book = bookOf(state.program);
  while (true) {
    console.printLine(kMenuLine);
    switch (waitForCommand(console)) {
      case 'S':
        console.clear();
        state.selected = nextDay(state.table, state.selected);
        return MenuOutcome::newSummary;
      case 'T':
        // The listing runs past without pausing; the menu line follows it.
        console.clear();
        runCommand(console, listingCommand(book.program.fileName));
        break;
      case 'A':
        addReminder(console, state.table, book, state.selected.day, state.selected.month,
                    state.selected.year);
        return MenuOutcome::newSummary;
      case 'D':
        dateTextPrompt(console, state.today, state.selected, state.commandText);
        return MenuOutcome::newSummary;
      case 'P':
        purgeAndEdit(console, book, environment.systemDateNow().date());
        return MenuOutcome::newSummary;
      default:  // E, and Q, which users of the calendar tool press to quit
        // There is no keyboard state to reset here; the screen stays as it is, menu line last.
        closeAllFiles();
        return MenuOutcome::end;
    }
  }
}

}  // namespace pel
