#include "core/terminal/run_console_program.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/terminal/detail.h"
#include "core/terminal/terminal.h"
#include "core/text/text.h"

namespace pel {
namespace {

std::string_view environmentText(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view{} : std::string_view{value};
}

// The colours of the dump after a piped run: only for a person looking at a terminal.
std::optional<terminal::ColourMode> pipedDumpColours() {
  const bool outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  const bool noColour = !environmentText("NO_COLOR").empty();
  const std::string_view term = environmentText("TERM");
  if (!outputIsTerminal || noColour || term.empty() || term == "dumb") return std::nullopt;
  return terminal::dumpColourMode(outputIsTerminal, noColour, term, terminal::detail::terminfoColours());
}

}  // namespace

int runConsoleProgram(const std::function<void(Console&)>& program) {
  // A closed standard output must not kill the program between writes of the user's files;
  // writes to it fail quietly instead.
  std::signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<terminal::CursesBackend> curses;
  if (::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1) {
    curses = terminal::CursesBackend::open();
    if (!curses) {
      const std::string notice = "Cannot drive terminal \"" + std::string(environmentText("TERM")) +
                                 "\": keys are read as typed text\n";
      terminal::writeAll(STDERR_FILENO, notice);
    }
  }
  terminal::PipedBackend piped(STDIN_FILENO);
  Backend& backend = curses ? static_cast<Backend&>(*curses) : static_cast<Backend&>(piped);
  Console console(backend);

  int status = 0;
  std::string error;
  try {
    program(console);
  } catch (const InputEnded&) {
  } catch (const std::exception& exception) {
    status = 1;
    error = exception.what();
  } catch (...) {
    status = 1;
    error = "Unexpected error";
  }

  // The last screen is printed after the terminal is back to normal: ncurses's alternate
  // screen would swallow it.
  std::string dump;
  if (curses) {
    const terminal::ColourMode mode = curses->colourMode();
    curses->close();
    dump = terminal::renderScreen(console.screen(), terminal::RowsShown::upToLastNonBlank, mode);
  } else {
    dump = terminal::renderScreen(console.screen(), terminal::RowsShown::all, pipedDumpColours());
  }
  std::fflush(stdout);
  terminal::writeAll(STDOUT_FILENO, dump);
  // A message may quote a file's or a user's bytes; none of them may act on the terminal.
  if (status != 0) terminal::writeAll(STDERR_FILENO, text::shownSafely(error) + "\n");
  return status;
}

}  // namespace pel
