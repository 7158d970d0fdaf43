#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/captured_screen.h"
#include "tests/support/process_run.h"

namespace pel::testing {

// The path of one of the built programs ("pelmark", "tavrin"), from PEL_BIN_DIR.
std::string programPath(const std::string& name);

// What a terminal test starts: a program with its arguments, "today" fixed by faketime (see
// onFixedDay), and shell lines run just before it (a file size limit, say).
struct TerminalProgram {
  std::string program;  // a path
  std::vector<std::string> arguments;
  std::string today = kFixedToday;
  std::string shellSetup;  // e.g. "ulimit -f 4"
  int columns = 80;
  int rows = 25;
};

// How the program ended, as its shell saw it, and the terminal's modes afterwards.
struct TerminalExit {
  int status = -1;   // exit status, or 128 + the signal that ended it
  std::string stty;  // `stty -a` on the terminal right after the program ended
};

// One program in a detached tmux session of 80x25 with TERM=tmux-256color, on a private
// tmux server of its own, in `directory`. The session stays after the program ends, so its
// last screen can be read; the destructor ends this server and nothing else.
class TmuxTerminal {
 public:
  static constexpr std::chrono::milliseconds kPatience{15000};

  TmuxTerminal(const std::filesystem::path& directory, const TerminalProgram& program);
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // tmux key names: "Enter", "Left", "Right", "BSpace", ...
  void press(const std::string& keyName);
  // The characters as typed, one key each.
  void type(const std::string& text);
  // `type`, then Enter.
  void typeLine(const std::string& text);
  void resize(int columns, int rows);

  // How long a screen must stay the same before it counts as drawn: a program's redraw comes
  // in several writes, and tmux takes them in as they arrive, so a capture in between shows
  // half of one screen and half of the next.
  static constexpr std::chrono::milliseconds kStillFor{100};

  // The screen once it has stopped changing (see kStillFor); fails the test and gives the
  // last capture when it keeps changing for the whole patience.
  CapturedScreen screen() const;
  // Polls until `ready` holds on a screen that has stopped changing; fails the test (and
  // gives the last screen) when it does not within the patience. A condition that only says
  // what has gone ("the prompt is no longer there") also holds halfway through a scroll or a
  // redraw: wait for what comes instead.
  CapturedScreen waitUntil(const std::function<bool(const CapturedScreen&)>& ready,
                           const std::string& what) const;
  CapturedScreen waitForText(const std::string& text) const;
  // Waits until the whole screen reads `expected` (CapturedScreen::text); gives the last
  // screen, so that the caller's comparison shows the difference when it never did.
  CapturedScreen waitForScreen(const std::string& expected) const;
  // Waits for the program to end.
  TerminalExit waitForExit() const;
  bool ended() const;

  // The program's process id, once it runs.
  int programPid() const;
  void signal(int signalNumber) const;

 private:
  // Runs tmux on this terminal's server; gives what it printed.
  std::string tmux(std::vector<std::string> arguments) const;
  // One capture of the pane as tmux prints it, taken at once, however far the program is.
  std::string capture() const;
  // Captures until `ready` holds on a screen unchanged for kStillFor; `last` is the last one.
  bool pollForStillScreen(const std::function<bool(const CapturedScreen&)>& ready,
                          CapturedScreen& last) const;

  std::string socket_;
  std::filesystem::path control_;
};

// Keeps asking `done` until it is true or `patience` has passed; gives the last answer.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds patience);

}  // namespace pel::testing
