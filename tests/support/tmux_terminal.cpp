#include "tests/support/tmux_terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);

// The script the pane runs: it notes its pid (the program becomes its child), runs the
// program, then keeps what only the terminal knows after the program has gone (its modes),
// and stays, so that the last screen can be read. A test that was killed never ends its
// server; a watcher started first ends it once the test has gone. It is started through a
// subshell that ends at once, so that it is no child of the pane's shell: the program is.
std::string paneScript(const TerminalProgram& program, const std::filesystem::path& control,
                       const std::string& socket) {
  const std::string ctl = quoted(control.string());
  std::string script = "( (while kill -0 " + std::to_string(::getpid()) +
                       " 2>/dev/null; do sleep 1; done; tmux -S " + quoted(socket) +
                       " kill-server) >/dev/null 2>&1 & )\n";
  script += "echo $$ > " + ctl + "/shell.pid\n";
  script += "export TERM=tmux-256color\n";
  script += program.shellSetup + "\n";
  // The program runs as a shell that notes its pid and becomes the program: libfaketime is
  // loaded into the program alone, so the program's pid names libfaketime's state, which the
  // destructor removes should the program not end by itself.
  script += "/bin/sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + quoted(control.string() + "/program.pid");
  if (const std::vector<std::string> clock = clockSettings(program.today); !clock.empty()) {
    script += " env";
    for (const std::string& setting : clock) script += " " + quoted(setting);
  }
  script += " " + quoted(program.program);
  for (const std::string& argument : program.arguments) script += " " + quoted(argument);
  script += "\nstatus=$?\n";
  script += "stty -a > " + ctl + "/stty 2>&1\n";
  script += "echo $status > " + ctl + "/status.tmp && mv " + ctl + "/status.tmp " + ctl + "/status\n";
  script += "exec sleep 3600\n";
  return script;
}

}  // namespace

std::string programPath(const std::string& name) {
  const char* directory = std::getenv("PEL_BIN_DIR");
  if (directory == nullptr) throw std::runtime_error("PEL_BIN_DIR is not set");
  return std::string(directory) + "/" + name;
}

bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

TmuxTerminal::TmuxTerminal(const std::filesystem::path& directory, const TerminalProgram& program) {
  std::string pattern = (directory / ".tmux-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  control_ = pattern;
  // The server's socket is in this test's own new folder, so no other server can answer on
  // it: a name in tmux's shared socket folder, even one made of the pid, can meet a server
  // that a killed run left behind there, and the test would then drive that one's screen.
  socket_ = (control_ / "socket").string();
  if (socket_.size() >= sizeof(sockaddr_un{}.sun_path))
    throw std::runtime_error("the tmux socket path is too long for a socket: " + socket_);
  writeFile(control_ / "tmux.conf",
            "set -g status off\n"
            "set -g default-terminal tmux-256color\n"
            "set -g escape-time 0\n"
            "set -g remain-on-exit off\n");
  writeFile(control_ / "pane.sh", paneScript(program, control_, socket_));
  const std::string command = "exec /bin/sh " + quoted((control_ / "pane.sh").string());
  tmux({"new-session", "-d", "-s", "main", "-x", std::to_string(program.columns), "-y",
        std::to_string(program.rows), "-c", directory.string(), command});
}

TmuxTerminal::~TmuxTerminal() {
  // Ends this test's own server, the program and the pane's shell with it; the socket goes
  // with the test's folder.
  tmux({"kill-server"});
  const int program = std::atoi(readFile(control_ / "program.pid").c_str());
  if (program > 0) {
    pollUntil([program] { return ::kill(program, 0) != 0 && errno == ESRCH; }, kPatience);
    forgetFakeTimeState(program);
  }
}

std::string TmuxTerminal::tmux(std::vector<std::string> arguments) const {
  std::vector<std::string> words = {
      "env", "-u", "TMUX", "LANG=C.UTF-8", "tmux", "-f", (control_ / "tmux.conf").string(), "-S", socket_};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return runTool(words).output;
}

void TmuxTerminal::press(const std::string& keyName) { tmux({"send-keys", "-t", "main", keyName}); }

void TmuxTerminal::type(const std::string& text) {
  // "--" keeps a text that starts with "-" (an offset such as -3) from being read as options.
  if (!text.empty()) tmux({"send-keys", "-t", "main", "-l", "--", text});
}

void TmuxTerminal::typeLine(const std::string& text) {
  type(text);
  press("Enter");
}

void TmuxTerminal::resize(int columns, int rows) {
  tmux({"resize-window", "-t", "main", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxTerminal::capture() const { return tmux({"capture-pane", "-p", "-e", "-N", "-t", "main"}); }

bool TmuxTerminal::pollForStillScreen(const std::function<bool(const CapturedScreen&)>& ready,
                                      CapturedScreen& last) const {
  std::string previous;
  bool captured = false;
  auto unchangedSince = std::chrono::steady_clock::now();
  return pollUntil(
      [&] {
        std::string raw = capture();
        const auto now = std::chrono::steady_clock::now();
        if (!captured || raw != previous) {
          captured = true;
          last = CapturedScreen::parse(raw);
          previous = std::move(raw);
          unchangedSince = now;
          return false;
        }
        return now - unchangedSince >= kStillFor && ready(last);
      },
      kPatience);
}

CapturedScreen TmuxTerminal::screen() const {
  CapturedScreen last;
  if (!pollForStillScreen([](const CapturedScreen&) { return true; }, last))
    ADD_FAILURE() << "the screen never stopped changing; it last showed:\n" << last.text();
  return last;
}

CapturedScreen TmuxTerminal::waitUntil(const std::function<bool(const CapturedScreen&)>& ready,
                                       const std::string& what) const {
  CapturedScreen last;
  if (!pollForStillScreen(ready, last))
    ADD_FAILURE() << "the screen never showed " << what << "; it shows:\n" << last.text();
  return last;
}

CapturedScreen TmuxTerminal::waitForText(const std::string& text) const {
  return waitUntil([&text](const CapturedScreen& screen) { return screen.contains(text); },
                   "\"" + text + "\"");
}

CapturedScreen TmuxTerminal::waitForScreen(const std::string& expected) const {
  return waitUntil([&expected](const CapturedScreen& screen) { return screen.text() == expected; },
                   "the expected screen");
}

bool TmuxTerminal::ended() const { return std::filesystem::exists(control_ / "status"); }

TerminalExit TmuxTerminal::waitForExit() const {
  TerminalExit exit;
  if (!pollUntil([this] { return ended(); }, kPatience)) {
    ADD_FAILURE() << "the program did not end; the screen shows:\n" << CapturedScreen::parse(capture()).text();
    return exit;
  }
  exit.status = std::atoi(readFile(control_ / "status").c_str());
  exit.stty = readFile(control_ / "stty");
  return exit;
}

int TmuxTerminal::programPid() const {
  int pid = -1;
  pollUntil(
      [&] {
        const int shell = std::atoi(readFile(control_ / "shell.pid").c_str());
        if (shell <= 0) return false;
        const std::vector<pid_t> children = childrenOf(shell);
        if (children.empty()) return false;
        pid = children.front();
        return true;
      },
      kPatience);
  return pid;
}

void TmuxTerminal::signal(int signalNumber) const {
  const int pid = programPid();
  if (pid > 0) ::kill(pid, signalNumber);
}

}  // namespace pel::testing
