#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pel::testing {

// A tool run to its end, as the test suite starts one: no shell between, standard input from
// /dev/null, standard output collected, standard error dropped.
struct ToolRun {
  int status = -1;  // exit status, or 128 + signal
  std::string output;
};
// `word` in single quotes for /bin/sh, so that it stays one word whatever it holds.
std::string quoted(const std::string& word);

ToolRun runTool(const std::vector<std::string>& argv);
// Whether `name` is found on PATH.
bool toolAvailable(const std::string& name);
// A failure message naming what is missing of tmux and faketime, or "" when both are there.
std::string missingTerminalTools();

// The words that put a command on a fixed "today" (`date` as "2026-03-15 12:00:00", the
// clock running on from there): `env` with faketime's library preloaded. Preloading it
// directly, rather than through the faketime wrapper, keeps the program the only process and
// leaves nothing behind when a test kills it (the wrapper keeps a shared memory segment and a
// semaphore that outlive it when it is killed, and a later wrapper with the same pid fails).
std::vector<std::string> onFixedDay(const std::string& date);

// libfaketime keeps a semaphore and a shared memory segment named by the pid of the first
// process it is loaded into, and removes them when that process exits normally. A process
// that is killed leaves them behind, and a later process given the same pid (pids come round
// again within minutes on a busy machine) can then fail to start at all ("shm_open failed:
// File exists"). This removes what `creator` left, once no process has that pid.
void forgetFakeTimeState(pid_t creator);

// The process ids whose parent is `parent`, from /proc.
std::vector<pid_t> childrenOf(pid_t parent);

// A real program run with its keys from a file instead of a terminal (its non-interactive
// mode), in the current directory.
struct PipedProgram {
  std::string program;  // a path
  std::vector<std::string> arguments;
  std::string keys;
  std::string today = "2026-03-15 12:00:00";  // see onFixedDay; "" runs on the real clock
  std::optional<long> fileSizeLimit;          // bytes, as `ulimit -f` sets it
  // Run as an ordinary user even when the tests run as the superuser, whom permissions do not
  // stop; the current directory is then given to that user.
  bool unprivileged = false;
  std::chrono::milliseconds patience{60000};
  // NAME=VALUE settings for the program alone. The variables that choose another reminder
  // file are always unset first, so that a user's own settings never reach a test.
  std::vector<std::string> environment;
};

struct PipedRun {
  int status = -1;    // exit status, or 128 + the signal that ended the program
  bool hung = false;  // still running after the patience; it was killed
  std::string output;
  std::string errors;
};

// Runs to the end (or the patience), keeping the program's own exit status.
PipedRun runPipedProgram(const PipedProgram& run);

// The same started in the background: the caller decides when it ends.
class BackgroundProgram {
 public:
  explicit BackgroundProgram(const PipedProgram& run);
  ~BackgroundProgram();  // kills what is left of it
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // SIGKILL to the program and the shell that waits for it (their own process group).
  void kill();
  // The shell that waits for the program: its parent, and the group's leader.
  pid_t shellId() const { return group_; }
  // Waits for the end; the status as in PipedRun.
  PipedRun wait();

 private:
  pid_t group_ = -1;
  bool reaped_ = false;
  std::filesystem::path control_;
  std::chrono::milliseconds patience_;
};

// The uid and gid of an ordinary user for unprivileged runs (nobody), or the current ones
// when the tests do not run as the superuser.
uid_t unprivilegedUid();
gid_t unprivilegedGid();

}  // namespace pel::testing
