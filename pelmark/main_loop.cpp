#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/console/keys.h"
#include "core/dialogs/add_reminder.h"
#include "core/dialogs/purge_edit.h"
#include "core/dialogs/reminder_book.h"
#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "core/reminders/reminder_line.h"
#include "core/text/text.h"
#include "pelmark/date_prompt.h"
#include "pelmark/days_between.h"
#include "pelmark/main_screen.h"
#include "pelmark/month_step.h"
#include "pelmark/pelmark.h"
#include "pelmark/sign_off.h"

namespace pel {

namespace {

constexpr int kMessageTop = 16;
constexpr int kScreenBottom = 25;

enum class After { redraw, wait, quit };

void clearMessageArea(Console& console) {
  console.setWindow(kMessageTop, kScreenBottom);
  console.clear();
  console.resetWindow();
  console.place(kMessageTop, 1);
}

After stepAndRedraw(PelmarkState& state, int by) {
  return stepMonth(state.selected, by, state.table) ? After::redraw : After::wait;
}

bool isArrow(const std::string& key, int scanCode) {
  // The length is tested before the second character is looked at.
  return key.size() == 2 && static_cast<unsigned char>(key[1]) == scanCode;
}

After actOnKey(Console& console, PelmarkState& state, const std::string& key) {
  if (key == "P") {
    purgeAndEdit(console, bookOf(state.program), state.systemDateNow().date());
    return After::redraw;
  }
  if (key == "A") {
    addReminder(console, state.table, bookOf(state.program), state.selected.day, state.selected.month,
                state.selected.year);
    return After::wait;
  }
  if (key == "T") {
    state.selected = todayOf(state);
    return After::redraw;
  }
  if (key == "Q") {
    console.clear();
    showSignOff(console, state.hiddenMessage);
    return After::quit;
  }
  if (key == "N") {
    promptForDate(console, state);
    return After::redraw;
  }
  if (key == "F") {
    recordFirstDate(console, state);
    return After::wait;
  }
  if (key == "S") {
    printDaysBetween(console, state);
    return After::wait;
  }
  if (key == "4" || isArrow(key, keys::kScanLeft)) return stepAndRedraw(state, -1);
  if (key == "6" || isArrow(key, keys::kScanRight)) return stepAndRedraw(state, +1);
  return After::wait;
}

// Reads keys until one asks for a redraw or the end. `key` keeps the key being acted on, so
// that the recovery knows which operation it abandoned.
After keyLoop(Console& console, PelmarkState& state, std::string& key) {
  for (;;) {
    key = text::upperCase(console.readKey());
    if (key.empty()) continue;
    clearMessageArea(console);
    const After after = actOnKey(console, state, key);
    if (after != After::wait) return after;
  }
}

// What every abandoned operation may have left behind: a narrowed window, a highlight
// colour, open files.
void restoreAfterError(Console& console) {
  console.resetWindow();
  console.setColour(7, 0);
  closeAllFiles();
}

// The reminder file is created only when it is missing: an existing file, even one that
// failed for another reason, is never emptied.
void createMissingReminderFile(const std::string& path) {
  try {
    createWithLine(path, reminder::kSeedLine);
  } catch (const RuntimeError& error) {
    // Read as "pelmark: tolva: cannot create ...: Permission denied" once the program's name
    // stands before it.
    const std::string reason =
        error.systemError() != 0 ? std::strerror(error.systemError()) : error.message();
    throw std::runtime_error(path + ": cannot create the reminder file: " + reason);
  }
}

}  // namespace

void runPelmark(Console& console, const Environment& environment, const ReminderProgram& program) {
  PelmarkState state = startPelmark(environment);
  state.program = program;
  std::optional<std::string> notice;
  // Set when the recovery has just created the file, so that a file that stays unreadable is
  // reported instead of created again and again.
  bool justCreated = false;
  for (;;) {
    int freeRow = kMessageTop;
    try {
      freeRow = drawMainScreen(console, state);
      justCreated = false;
    } catch (const RuntimeError& error) {
      restoreAfterError(console);
      if (error.number() == error_number::kFileNotFound && !justCreated) {
        createMissingReminderFile(state.program.fileName);
        justCreated = true;
        continue;
      }
      // Redrawing again would fail the same way: show why and let the keys work.
      justCreated = false;
      notice = text::shownSafely(error.what());
    }
    if (notice) {
      showNotice(console, *notice, freeRow);
      notice.reset();
    }

    std::string key;
    try {
      if (keyLoop(console, state, key) == After::quit) return;
    } catch (const RuntimeError& error) {
      restoreAfterError(console);
      if (error.number() == error_number::kFileNotFound) {
        createMissingReminderFile(state.program.fileName);
        justCreated = true;
      } else if (key != "N") {
        // A refused date at the prompt is silent; anything else failed that the user asked
        // for (an add, a purge's rewrite) and the user must see why.
        notice = text::shownSafely(error.what());
      }
    }
  }
}

}  // namespace pel
