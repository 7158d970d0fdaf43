#include "tests/support/process_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "core/errors/exit_status.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace pel::testing {

std::string quoted(const std::string& word) {
  std::string result = "'";
  for (const char c : word) {
    if (c == '\'') {
      result += "'\\''";
    } else {
      result += c;
    }
  }
  return result + "'";
}

namespace {

int statusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return exit_status::signalled(WTERMSIG(raw));
  return -1;
}

std::vector<char*> argvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

void redirect(int fd, const char* path, int flags) {
  const int opened = ::open(path, flags, 0644);
  if (opened >= 0 && opened != fd) {
    ::dup2(opened, fd);
    ::close(opened);
  }
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(std::vector<char*>& argv) {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGCHLD})
    ::signal(signalNumber, SIG_DFL);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

std::filesystem::path makeControlDirectory() {
  // Outside the program's directory, which a test may make read-only.
  std::string pattern = (std::filesystem::temp_directory_path() / "pel-run-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void giveToUser(const std::filesystem::path& directory, uid_t uid, gid_t gid) {
  if (::geteuid() != 0) return;
  [[maybe_unused]] const int own = ::chown(directory.c_str(), uid, gid);
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    [[maybe_unused]] const int entryOwn = ::lchown(entry.path().c_str(), uid, gid);
  }
}

// Waits (a few seconds at most) until no process has `pid`.
void pollUntilGone(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!(::kill(pid, 0) != 0 && errno == ESRCH) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

pid_t startPiped(const PipedProgram& run, const std::filesystem::path& control) {
  {
    std::ofstream keys(control / "keys", std::ios::binary);
    keys << run.keys;
  }
  const uid_t uid = unprivilegedUid();
  const gid_t gid = unprivilegedGid();
  std::filesystem::path program = run.program;
  if (run.unprivileged) {
    // The build may lie below a folder the ordinary user cannot enter: run a copy of the
    // program from the control folder, which becomes that user's.
    const std::filesystem::path copy = control / program.filename();
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(
        copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
    program = copy;
    giveToUser(std::filesystem::current_path(), uid, gid);
    giveToUser(control, uid, gid);
  }
  // The shell keeps the program's status, as a user's shell reports it. The program is started
  // by a shell that notes its pid and becomes the program, so that libfaketime is loaded into
  // the program alone: a shell under it leaves its state behind (the shell ends by _exit),
  // and the pid names what a killed program leaves (see forgetFakeTimeState).
  std::string start = "/bin/sh -c " + quoted("echo $$ > \"$0\"; exec \"$@\"") + " " +
                      quoted((control / "program.pid").string());
  // One `env` sets everything for the program alone; no process before it has faketime. The
  // variables that choose another reminder file are always unset first, so that a user's own
  // settings never reach a test; the locale is UTF-8 unless the test names another, as the
  // programs' output is in the locale's character set.
  std::vector<std::string> settings = run.environment;
  std::vector<std::string> clock = clockSettings(run.today);
  std::vector<std::string> seams = run.preload;
  if (run.outputClosed) seams.push_back(programPath("libpel_close_standard_output.so"));
  if (!seams.empty()) {
    std::string libraries;
    for (const std::string& library : seams) libraries += (libraries.empty() ? "" : ":") + library;
    const auto preload = std::find_if(clock.begin(), clock.end(), [](const std::string& setting) {
      return setting.starts_with("LD_PRELOAD=");
    });
    if (preload != clock.end()) {
      *preload += ":" + libraries;
    } else {
      clock.push_back("LD_PRELOAD=" + libraries);
    }
  }
  settings.insert(settings.end(), clock.begin(), clock.end());
  // Nor does the user's own configuration: a folder that does not exist holds none.
  start += " env -u PELMARK_FILE -u TAVRIN_FILE -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 XDG_CONFIG_HOME=/nonexistent/pelmark-tests";
  for (const std::string& setting : settings) start += " " + quoted(setting);
  const std::string output =
      run.outputTo.empty() ? " > " + quoted((control / "out").string()) : " >> " + quoted(run.outputTo);
  const std::string errors =
      run.errorsTo.empty() ? " 2> " + quoted((control / "err").string()) : " 2>> " + quoted(run.errorsTo);
  const std::string script = start + " " + quoted(program.string()) + " \"$@\" < " +
                             quoted((control / "keys").string()) + output + errors + "; echo $? > " +
                             quoted((control / "status").string());
  std::vector<std::string> words = {"/bin/sh", "-c", script, "sh"};
  words.insert(words.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argv = argvOf(words);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setpgid(0, 0);
    redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
    redirect(STDOUT_FILENO, "/dev/null", O_WRONLY);
    if (run.fileSizeLimit) {
      const rlimit limit{static_cast<rlim_t>(*run.fileSizeLimit), static_cast<rlim_t>(*run.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (run.addressSpaceLimit) {
      const rlimit limit{static_cast<rlim_t>(*run.addressSpaceLimit),
                         static_cast<rlim_t>(*run.addressSpaceLimit)};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (run.unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(126);
    }
    execChild(argv);
  }
  ::setpgid(pid, pid);
  return pid;
}

}  // namespace

namespace {

// Whether `words` start a built program without first fixing its day (see runTool).
bool startsABuiltProgramOnTheRealClock(const std::vector<std::string>& words) {
  const char* directory = std::getenv("PEL_BIN_DIR");
  if (directory == nullptr) return false;
  const std::string prefix = std::string(directory) + "/";
  for (const std::string& word : words) {
    if (word.starts_with("FAKETIME=")) return false;
    if (word.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

ToolRun runTool(const std::vector<std::string>& arguments) {
  if (startsABuiltProgramOnTheRealClock(arguments))
    throw std::logic_error("a built program started on the real clock: run it through builtProgramCommand");
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> words = arguments;
  std::vector<char*> argv = argvOf(words);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
    redirect(STDERR_FILENO, "/dev/null", O_WRONLY);
    execChild(argv);
  }
  ::close(pipeEnds[1]);
  ToolRun run;
  char chunk[4096];
  for (;;) {
    const ssize_t count = ::read(pipeEnds[0], chunk, sizeof chunk);
    if (count > 0) {
      run.output.append(chunk, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipeEnds[0]);
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  run.status = statusOf(raw);
  return run;
}

bool toolAvailable(const std::string& name) {
  return runTool({"/bin/sh", "-c", "command -v " + quoted(name)}).status == exit_status::kSucceeded;
}

namespace {

std::string fakeTimeLibrary() {
  for (const char* directory : {"/usr/lib/x86_64-linux-gnu/faketime", "/usr/lib/aarch64-linux-gnu/faketime",
                                "/usr/lib/faketime", "/usr/local/lib/faketime", "/usr/lib64/faketime"}) {
    const std::filesystem::path library = std::filesystem::path(directory) / "libfaketime.so.1";
    if (std::filesystem::exists(library)) return library.string();
  }
  return {};
}

}  // namespace

std::string missingTerminalTools() {
  std::string missing;
  if (!toolAvailable("tmux")) missing = "tmux";
  if (fakeTimeLibrary().empty())
    missing += std::string(missing.empty() ? "" : " and ") + "faketime's libfaketime.so.1";
  if (missing.empty()) return missing;
  return missing + " not found: install the tmux and faketime packages (.ci/run does) to run these tests";
}

namespace {

// The clock the whole suite was started on, when ctest itself runs under libfaketime (to try
// the suite on another day): its settings, taken out of this process's environment as the
// process starts. The test process keeps that clock, and a program run "on the real clock"
// is given it (see clockSettings); the tools a test starts besides (the shells, tmux,
// vdirsyncer, the calendar server) run on the machine's own clock, as they do for a user.
// Each process under libfaketime starts its clock anew at the given time, and such tools,
// which compare the times of files between their runs, would see time jump back at each run.
struct SuiteClock {
  std::vector<std::string> settings;  // NAME=value, LD_PRELOAD among them

  SuiteClock() {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::string_view(preload).find("libfaketime") == std::string_view::npos) return;
    for (const char* name :
         {"LD_PRELOAD", "FAKETIME", "FAKETIME_DONT_FAKE_MONOTONIC", "DONT_FAKE_MONOTONIC"}) {
      if (const char* value = std::getenv(name)) settings.push_back(std::string(name) + "=" + value);
    }
    // Set up by the first process of the suite for its children; a program of its own makes
    // its own (one run as another user could not open the suite's).
    for (const char* name : {"LD_PRELOAD", "FAKETIME", "FAKETIME_SHARED", "FAKETIME_DONT_FAKE_MONOTONIC",
                             "DONT_FAKE_MONOTONIC"}) {
      ::unsetenv(name);
    }
  }
};

// Made while the test process starts, before any test can start a process.
const SuiteClock kSuiteClock;

}  // namespace

std::vector<std::string> clockSettings(const std::string& today) {
  if (today.empty()) return kSuiteClock.settings;
  const std::string library = fakeTimeLibrary();
  if (library.empty()) throw std::runtime_error("faketime's library is not installed");
  // Only the calendar clock moves: steady clocks, which time the lock waits, stay true.
  return {"LD_PRELOAD=" + library, "FAKETIME=@" + today, "FAKETIME_DONT_FAKE_MONOTONIC=1"};
}

std::vector<std::string> onFixedDay(const std::string& date) {
  std::vector<std::string> words = {"env"};
  for (const std::string& setting : clockSettings(date)) words.push_back(setting);
  return words;
}

std::vector<std::string> builtProgramCommand(const std::string& name,
                                             const std::vector<std::string>& arguments,
                                             const std::string& today) {
  // No configuration of the developer's (or of a home the program's user cannot read) reaches
  // a test, as for runPipedProgram.
  std::vector<std::string> words{"env", "XDG_CONFIG_HOME=/nonexistent/pelmark-tests"};
  const std::vector<std::string> clock = clockSettings(today);
  words.insert(words.end(), clock.begin(), clock.end());
  words.push_back(programPath(name));
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

std::filesystem::path fixedDayProgramFolder(const std::filesystem::path& folder, const std::string& today) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  const auto executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
  fs::copy_file(programPath("pelmark-sync"), folder / "pelmark-sync", fs::copy_options::overwrite_existing);
  fs::permissions(folder / "pelmark-sync", executable);
  for (const char* program : {"pelmark", "tavrin"}) {
    // exec, so that the shell is gone and faketime is loaded into the program alone.
    writeFile(folder / program, "#!/bin/sh\nexec " + builtProgramScript(program, {}, today) + " \"$@\"\n");
    fs::permissions(folder / program, executable);
  }
  return folder;
}

std::string pauseAtTemporaryCloseLibrary() { return programPath("libpel_pause_at_temporary_close.so"); }

bool waitUntilStopped(pid_t pid, std::chrono::milliseconds patience) {
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  return pollUntil(
      [&stat] {
        // pid (comm) state ...; comm may hold blanks and parentheses, so look after the last ')'.
        const std::string text = readFile(stat);
        const std::size_t close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
      },
      patience);
}

std::string builtProgramScript(const std::string& name, const std::vector<std::string>& arguments,
                               const std::string& today) {
  std::string script;
  for (const std::string& word : builtProgramCommand(name, arguments, today))
    script += (script.empty() ? "" : " ") + quoted(word);
  return script;
}

void forgetFakeTimeState(pid_t creator) {
  if (creator <= 0 || ::kill(creator, 0) == 0 || errno != ESRCH) return;
  const std::string pid = std::to_string(creator);
  std::error_code ignored;
  std::filesystem::remove("/dev/shm/faketime_shm_" + pid, ignored);
  std::filesystem::remove("/dev/shm/sem.faketime_sem_" + pid, ignored);
}

std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    const std::string stat = readFile(std::string("/proc/") + entry->d_name + "/stat");
    // pid (comm) state ppid ...; comm may hold blanks and parentheses, so look after the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) children.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(proc);
  return children;
}

uid_t unprivilegedUid() {
  if (::geteuid() != 0) return ::geteuid();
  const passwd* user = ::getpwnam("nobody");
  return user != nullptr ? user->pw_uid : 65534;
}

gid_t unprivilegedGid() {
  if (::geteuid() != 0) return ::getegid();
  const passwd* user = ::getpwnam("nobody");
  return user != nullptr ? user->pw_gid : 65534;
}

BackgroundProgram::BackgroundProgram(const PipedProgram& run)
    : control_(makeControlDirectory()), patience_(run.patience) {
  group_ = startPiped(run, control_);
}

BackgroundProgram::~BackgroundProgram() {
  if (!reaped_) {
    kill();
    wait();
  }
  std::error_code ignored;
  std::filesystem::remove_all(control_, ignored);
}

void BackgroundProgram::kill() {
  if (!reaped_) ::kill(-group_, SIGKILL);
}

PipedRun BackgroundProgram::wait() {
  PipedRun result;
  const auto deadline = std::chrono::steady_clock::now() + patience_;
  int raw = 0;
  while (!reaped_) {
    const pid_t done = ::waitpid(group_, &raw, WNOHANG);
    if (done == group_) {
      reaped_ = true;
      break;
    }
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      result.hung = true;
      ::kill(-group_, SIGKILL);
      while (::waitpid(group_, &raw, 0) < 0 && errno == EINTR) {
      }
      reaped_ = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A killed program could not clean up after libfaketime; it is gone once init has reaped it.
  if (reaped_ && WIFSIGNALED(raw)) {
    const pid_t program = std::atoi(readFile(control_ / "program.pid").c_str());
    if (program > 0) {
      pollUntilGone(program);
      forgetFakeTimeState(program);
    }
  }
  // The wrapper's record of the program's own status; none when the group was killed.
  const std::string status = readFile(control_ / "status");
  result.status = status.empty() ? statusOf(raw) : std::atoi(status.c_str());
  result.output = readFile(control_ / "out");
  result.errors = readFile(control_ / "err");
  return result;
}

PipedRun runPipedProgram(const PipedProgram& run) {
  BackgroundProgram program(run);
  return program.wait();
}

}  // namespace pel::testing
