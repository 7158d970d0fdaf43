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

// A built program among the words must be run through builtProgramCommand: runTool refuses a
// command that would start one on the real clock by accident.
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
// The NAME=value settings that put one program on `today`; for kRealClock, those of the clock
// the suite runs on (none on the machine's own clock; see process_run.cpp).
std::vector<std::string> clockSettings(const std::string& today);

// The "today" of every program a test runs unless the test names another day: a programs'
// screens and agenda depend on the date, so a run on the real clock would pass on some days
// and fail on others (a yearly reminder due today pages the listing on that day only).
inline constexpr const char* kFixedToday = "2026-03-15 12:00:00";
// Asks for the real clock instead, for a test about the clock itself.
inline constexpr const char* kRealClock = "";

// The words that run the built program `name` (see programPath) with `arguments` on `today`
// (kRealClock: on the clock the tests themselves run on), for a command line or a script.
std::vector<std::string> builtProgramCommand(const std::string& name,
                                             const std::vector<std::string>& arguments = {},
                                             const std::string& today = kFixedToday);
// A folder `folder` made to hold the built programs as a script that calls them expects to
// find them (pelmark-sync runs the pelmark or tavrin beside it): pelmark-sync copied, and
// pelmark and tavrin as small scripts that run the built ones on `today`. Returns `folder`.
std::filesystem::path fixedDayProgramFolder(const std::filesystem::path& folder,
                                            const std::string& today = kFixedToday);
// The library to put in PipedProgram::preload so that the program stops itself (SIGSTOP)
// when it closes its complete temporary file for the file named in its
// PEL_PAUSE_AT_TEMPORARY_OF (a name beginning with * for every name that ends with the rest),
// before renaming it (see
// tests/support/preload/pause_at_temporary_close.cpp).
std::string pauseAtTemporaryCloseLibrary();
// Waits (up to `patience`) until process `pid` is stopped; whether it is.
bool waitUntilStopped(pid_t pid, std::chrono::milliseconds patience);
// The same words, each quoted for /bin/sh and joined by blanks.
std::string builtProgramScript(const std::string& name, const std::vector<std::string>& arguments = {},
                               const std::string& today = kFixedToday);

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
  std::string today = kFixedToday;  // see onFixedDay; kRealClock runs on the real clock
  // Libraries preloaded into the program beside faketime's (test seams such as a writer that
  // pauses with its new content written); paths.
  std::vector<std::string> preload;
  // NAME=VALUE settings for the program alone. The variables that choose another reminder
  // file are always unset first, so that a user's own settings never reach a test, and the
  // locale is LANG=C.UTF-8 unless these name another.
  std::vector<std::string> environment;
  std::optional<long> fileSizeLimit;          // bytes, as `ulimit -f` sets it
  std::optional<long> addressSpaceLimit;      // bytes, as `ulimit -v` sets it (in KiB)
  // Run as an ordinary user even when the tests run as the superuser, whom permissions do not
  // stop; the current directory is then given to that user.
  bool unprivileged = false;
  std::chrono::milliseconds patience{60000};
  // Files standard output and error are appended to (as `>>` does) instead of being
  // collected; "" collects them.
  std::string outputTo;
  std::string errorsTo;
  // Standard output closed, as `>&-` closes it (see
  // tests/support/preload/close_standard_output.cpp), instead of collected.
  bool outputClosed = false;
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
