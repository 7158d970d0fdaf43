#include "core/terminal/run_console_program.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/errors/exit_status.h"
#include "core/terminal/curses_api.h"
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

// Each line of `text` after the program's name, each ended.
std::string messageLines(const ProgramMessages& messages, std::string_view text) {
  std::string lines;
  while (true) {
    const std::size_t end = text.find('\n');
    // A message may quote a file's or a user's bytes; none of them may act on the terminal.
    lines += std::string(messages.name) + ": " + text::shownSafely(text.substr(0, end)) + "\n";
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

// Keys typed at a terminal whose screen goes elsewhere would be typed blind.
std::string screenElsewhereMessage(std::string_view name) {
  const std::string program(name);
  return "standard output is not a terminal, so the screen cannot be shown\n"
         "for the screen as text, give the keys on standard input:\n  " +
         program + " < /dev/null | cat";
}

std::optional<std::string_view> termVariable() {
  const char* value = std::getenv("TERM");
  if (value == nullptr) return std::nullopt;
  return std::string_view{value};
}

}  // namespace

int runConsoleProgram(const ProgramMessages& messages, const std::function<void(Console&)>& program) {
  // A closed standard output must not kill the program between writes of the user's files;
  // writes to it fail quietly instead.
  std::signal(SIGPIPE, SIG_IGN);

  const bool inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
  const bool outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  if (inputIsTerminal && !outputIsTerminal) {
    terminal::writeAll(STDERR_FILENO, messageLines(messages, screenElsewhereMessage(messages.name)));
    return exit_status::kNotRun;
  }
  std::unique_ptr<terminal::CursesBackend> curses;
  std::string terminalNotice;
  if (inputIsTerminal) {
    if (terminal::detail::cursesLibrary() == nullptr) {
      terminal::writeAll(STDERR_FILENO, messageLines(messages, "cannot drive the terminal: " +
                                                                   terminal::detail::cursesLoadFailure()));
      return exit_status::kFailed;
    }
    const terminal::TerminalChoice choice =
        terminal::chooseTerminal(termVariable(), terminal::detail::describeTerminal);
    if (choice.name) curses = terminal::CursesBackend::open(*choice.name);
    if (!curses) {
      const std::string reason =
          choice.name ? "cannot drive the terminal as " + *choice.name +
                            "\nset TERM to your terminal's name, for instance TERM=xterm-256color"
                      : choice.message;
      terminal::writeAll(STDERR_FILENO, messageLines(messages, reason));
      return exit_status::kFailed;
    }
    terminalNotice = choice.message;
  }
  terminal::PipedBackend piped(STDIN_FILENO);
  Backend& backend = curses ? static_cast<Backend&>(*curses) : static_cast<Backend&>(piped);
  Console console(backend);

  int status = exit_status::kSucceeded;
  std::string error;
  try {
    program(console);
  } catch (const InputEnded&) {
  } catch (const std::exception& exception) {
    status = exit_status::kFailed;
    error = messageLines(messages, exception.what());
    if (messages.advice) {
      const std::string advice = messages.advice(exception);
      if (!advice.empty()) error += messageLines(messages, advice);
    }
  } catch (...) {
    status = exit_status::kFailed;
    error = messageLines(messages, "Unexpected error");
  }

  // The last screen is printed after the terminal is back to normal: ncurses's alternate
  // screen would swallow it. The notice about the terminal's description comes after it, where
  // the user sees it.
  std::string dump;
  if (curses) {
    const terminal::ColourMode mode = curses->colourMode();
    const text::OutputCharset charset = curses->charset();
    curses->close();
    dump = terminal::renderScreen(console.screen(), terminal::RowsShown::upToLastNonBlank, mode, charset);
  } else {
    // In the character set of the user's locale, where the text may be read on a terminal.
    dump = terminal::renderScreen(console.screen(), terminal::RowsShown::all, pipedDumpColours(),
                                  text::OutputCharset::ofEnvironment());
  }
  std::fflush(stdout);
  // The last screen is what a scripted run gives: one that could not be written (a full disk,
  // a closed pipe) is a failed run, whatever the program did.
  if (const int failure = terminal::writeAll(STDOUT_FILENO, dump); failure != 0) {
    error += messageLines(messages, "write error: " + std::string(std::strerror(failure)));
    if (status == exit_status::kSucceeded) status = exit_status::kFailed;
  }
  if (!terminalNotice.empty()) terminal::writeAll(STDERR_FILENO, messageLines(messages, terminalNotice));
  if (status != exit_status::kSucceeded) terminal::writeAll(STDERR_FILENO, error);
  return status;
}

}  // namespace pel
