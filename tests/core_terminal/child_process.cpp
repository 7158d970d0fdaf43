/*
 * Runs a console program in a forked child, on pipes or a pseudo-terminal, and gathers in the
 * parent what it wrote and how it ended. The child leaves through _exit, so it cannot fall back
 * into the test that forked it. The parent reads the child's streams before it calls waitpid,
 * because a child blocked on a full pipe would never end.
 */
#include "tests/core_terminal/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "core/errors/exit_status.h"
#include "core/terminal/run_console_program.h"

namespace pel::testing {
namespace {

// A guard against a hung child, not a measure of speed.
constexpr int kPatienceMilliseconds = 10000;

// Appends one chunk of at most 4096 bytes; false means a timeout, the end of the stream or an
// error, which callers do not tell apart.
bool readSome(int fd, std::string& seen) {
  while (true) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, kPatienceMilliseconds) <= 0) return false;
    std::array<char, 4096> chunk{};
    const ssize_t count = ::read(fd, chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR) continue;
    // A pipe reports its end as 0, but a Linux terminal master fails with EIO once the child's
    // side is closed, so both count as the end.
    if (count <= 0) return false;
    seen.append(chunk.data(), static_cast<std::size_t>(count));
    return true;
  }
}

std::string readAll(int fd) {
  std::string all;
  while (readSome(fd, all)) {
  }
  return all;
}

// Waits for the child to end and keeps how it ended.
void waitForStatus(pid_t pid, ChildRun& run) {
  int waitStatus = 0;
  ::waitpid(pid, &waitStatus, 0);
  if (WIFSIGNALED(waitStatus)) {
    run.signalled = true;
    run.status = exit_status::signalled(WTERMSIG(waitStatus));
  } else {
    run.status = WEXITSTATUS(waitStatus);
  }
}

void writeAllTo(int fd, const std::string& text) {
  std::size_t done = 0;
  // A write may take only part of the text, so each round goes on from `done`.
  while (done < text.size()) {
    const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
    if (count <= 0) return;
    done += static_cast<std::size_t>(count);
  }
}

// Forks a child whose standard descriptors are a new 80x25 terminal; `master` is the
// parent's side of it.
pid_t forkOnTerminal(int& master) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  // The size is given at creation, so the child finds 25 rows from its first look.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) std::abort();
  return pid;
}

}  // namespace

bool readUntil(int fd, std::string& seen, const std::string& text) {
  // Searching all of `seen` finds a text split across two reads, and one already there needs no
  // read.
  while (seen.find(text) == std::string::npos) {
    if (!readSome(fd, seen)) return false;
  }
  return true;
}

ChildRun runPiped(const std::string& input, const std::function<void(Console&)>& program,
                  bool closeOutputFirst) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // A kept in[1] would stop the child from ever seeing its input end, and a kept out[0] would
    // leave a reader on the pipe that closeOutputFirst means to break.
    for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    ::_exit(runConsoleProgram({"demo"}, program));
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (closeOutputFirst) ::close(out[0]);
  writeAllTo(in[1], input);
  ::close(in[1]);
  ChildRun run;
  if (!closeOutputFirst) {
    run.output = readAll(out[0]);
    ::close(out[0]);
  }
  run.errors = readAll(err[0]);
  ::close(err[0]);
  waitForStatus(pid, run);
  return run;
}

TerminalRun runOnTerminal(const std::string& term, const std::function<void(Console&)>& program,
                          const std::string& ready, const std::function<void(int master, int pid)>& drive) {
  int master = -1;
  const pid_t pid = forkOnTerminal(master);
  if (pid == 0) {
    // These changes touch only the child's environment; NO_COLOR goes so that the caller's setting
    // cannot alter the expected colours.
    if (term.empty()) {
      ::unsetenv("TERM");
    } else {
      ::setenv("TERM", term.c_str(), 1);
    }
    ::unsetenv("NO_COLOR");
    ::_exit(runConsoleProgram({"demo"}, program));
  }
  TerminalRun run;
  if (readUntil(master, run.output, ready)) drive(master, pid);
  // Appended, since readUntil may already have taken part of the output.
  run.output += readAll(master);
  // The master still answers for the terminal's modes after the child is gone, so this must come
  // before it is closed.
  termios modes{};
  run.terminalRestored =
      ::tcgetattr(master, &modes) == 0 && (modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) != 0;
  waitForStatus(pid, run);
  ::close(master);
  return run;
}

ChildRun runWithOutputElsewhere(const std::function<void(Console&)>& program) {
  int out[2];
  if (::pipe(out) != 0) std::abort();
  int master = -1;
  const pid_t pid = forkOnTerminal(master);
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::_exit(runConsoleProgram({"demo"}, program));
  }
  ::close(out[1]);
  ChildRun run;
  run.output = readAll(out[0]);
  ::close(out[0]);
  run.errors = readAll(master);
  waitForStatus(pid, run);
  ::close(master);
  return run;
}

}  // namespace pel::testing
