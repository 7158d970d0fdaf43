#include "tavrin/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/console/console.h"
#include "core/console/screen.h"
#include "core/errors/runtime_error.h"

extern char** environ;

namespace pel {
namespace {

constexpr char kShell[] = "/bin/sh";
constexpr int kTabWidth = 8;

class Pipe {
 public:
  Pipe() {
    if (::pipe2(ends_, O_CLOEXEC) != 0) throwSystemError(errno, kShell);
  }
  ~Pipe() {
    closeReadEnd();
    closeWriteEnd();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int readEnd() const { return ends_[0]; }
  int writeEnd() const { return ends_[1]; }
  void closeReadEnd() { closeEnd(ends_[0]); }
  void closeWriteEnd() { closeEnd(ends_[1]); }

 private:
  static void closeEnd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int ends_[2] = {-1, -1};
};

// How the child starts: standard input from /dev/null, standard output and error into the
// pipe, and signals as a fresh program expects them whatever the console set up for itself.
class SpawnSetup {
 public:
  explicit SpawnSetup(const Pipe& pipe) {
    check(::posix_spawn_file_actions_init(&actions_));
    check(::posix_spawnattr_init(&attributes_));
    check(::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
    check(::posix_spawn_file_actions_adddup2(&actions_, pipe.writeEnd(), STDOUT_FILENO));
    check(::posix_spawn_file_actions_adddup2(&actions_, pipe.writeEnd(), STDERR_FILENO));
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    check(::posix_spawnattr_setsigdefault(&attributes_, &all));
    check(::posix_spawnattr_setsigmask(&attributes_, &none));
    check(::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  static void check(int result) {
    if (result != 0) throw RuntimeError(error_number::kPathFileAccessError, kShell, result);
  }
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
};

// Waits for the child however runCommand is left, so no child outlives its command as a
// zombie; leaving early closes the pipe first, so a child still writing ends.
class Child {
 public:
  explicit Child(pid_t pid, Pipe& pipe) : pid_(pid), pipe_(pipe) {}
  ~Child() {
    pipe_.closeReadEnd();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

 private:
  pid_t pid_;
  Pipe& pipe_;
};

// Puts the command's bytes on the console: LF ends a line (a CR before it is dropped), a tab
// moves to the next tab stop, every other byte is printed as it stands. A line is printed
// when it ends, so a UTF-8 sequence split across two reads still shows as one character.
class OutputPrinter {
 public:
  explicit OutputPrinter(Console& console) : console_(console) {}

  void take(std::string_view bytes) {
    for (const char byte : bytes) {
      if (byte == '\n') {
        if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
        console_.printLine(pending_);
        pending_.clear();
      } else if (byte == '\t') {
        flush();
        tab();
      } else {
        pending_ += byte;
      }
    }
  }

  void finish() { flush(); }

 private:
  void flush() {
    if (pending_.empty()) return;
    console_.print(pending_);
    pending_.clear();
  }

  void tab() {
    const int stop = ((console_.column() - 1) / kTabWidth + 1) * kTabWidth + 1;
    if (stop <= kScreenColumns) {
      console_.tabTo(stop);
    } else {
      // Past the last stop: blanks to the row's end, which puts the cursor on the next row.
      console_.print(std::string(static_cast<std::size_t>(kScreenColumns - console_.column() + 1), ' '));
    }
  }

  Console& console_;
  std::string pending_;
};

}  // namespace

void runCommand(Console& console, const std::string& commandLine) {
  Pipe pipe;
  pid_t pid = 0;
  {
    const SpawnSetup setup(pipe);
    const char* const argv[] = {"sh", "-c", commandLine.c_str(), nullptr};
    const int result = ::posix_spawn(&pid, kShell, setup.actions(), setup.attributes(),
                                     const_cast<char* const*>(argv), environ);
    if (result != 0) throw RuntimeError(error_number::kPathFileAccessError, kShell, result);
  }
  const Child child(pid, pipe);
  pipe.closeWriteEnd();  // so the read below ends when the command does

  OutputPrinter printer(console);
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(pipe.readEnd(), buffer, sizeof buffer);
    if (count > 0) {
      printer.take(std::string_view(buffer, static_cast<std::size_t>(count)));
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      throwSystemError(errno, kShell);
    }
  }
  printer.finish();
}

}  // namespace pel
