#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_line/environment.h"
#include "core/console/screen.h"
#include "tests/support/screen_text.h"

namespace pel::testing {

// One run of the calendar tool on the scripted console, in the current directory.
struct PelmarkRun {
  Screen screen;      // the screen when the run ended
  Screen lastShown;   // the screen as it was when the last key was waited for
  bool quit = false;  // ended through Q rather than by running out of keys
  int waits = 0;
};

// Today is 5 November 1990 unless the environment says otherwise.
Environment environmentOn(std::string systemDate = "11-05-1990", std::string commandLine = "");

// Types `typed` one key per character, then the `special` keys in turn after it when given.
PelmarkRun runPelmarkWith(std::string_view typed, const Environment& environment = environmentOn());
PelmarkRun runPelmarkWithKeys(const std::vector<std::string>& keys,
                              const Environment& environment = environmentOn());

// As runPelmarkWith, calling `beforeKey(n)` before the n-th key is handed over (from 1), so
// that a test can change the files while the program waits.
PelmarkRun runPelmarkActing(std::string_view typed, const std::function<void(int)>& beforeKey,
                            const Environment& environment = environmentOn());

// The cell's colours as "fg/bg", for compact colour checks.
std::string coloursAt(const Screen& screen, int row, int column);

// The reminder file as it is now, and a fresh one holding `lines` with CR LF ends.
std::string reminderFile();
void writeReminderFile(const std::vector<std::string>& lines);

}  // namespace pel::testing
