/*
 * Tells a notification by running a program and turning its fate into a sentence, empty for
 * success. commandTeller() wraps runOnce(), which builds the arguments and the environment, spawns
 * the child and polls it until it ends or the limit passes. The call blocks the pass for that
 * long, and the child has been waited for by the time a status or a timeout is reported.
 */
#include "core/notify/command_teller.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "core/text/text.h"

extern char** environ;

namespace pel::notify {
namespace {

constexpr std::string_view kVariables[] = {"PELMARK_DATE=", "PELMARK_TIME=", "PELMARK_TEXT="};

// The environment of the pass without the reminder's variables, then those, with the text's
// NUL bytes (which would end it early) left out.
std::vector<std::string> environmentFor(const Notification& notification) {
  std::vector<std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    bool ours = false;
    // Inherited entries under these names are dropped: with a name standing twice, it would be up
    // to the program which value it sees.
    for (const std::string_view name : kVariables) ours = ours || text.starts_with(name);
    if (!ours) variables.emplace_back(text);
  }
  std::string text;
  for (const char c : notification.text) {
    if (c != '\0') text += c;
  }
  variables.push_back(std::string(kVariables[0]) + notification.date);
  variables.push_back(std::string(kVariables[1]) + notification.time);
  variables.push_back(std::string(kVariables[2]) + text);
  return variables;
}

// `status` is the raw word from waitpid, not an exit code, so it has to go through the W macros.
std::string endedText(const std::string& program, int status) {
  if (WIFEXITED(status))
    return text::shownSafely(program) + " ended with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return text::shownSafely(program) + " was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
           ::strsignal(WTERMSIG(status)) + ")";
  }
  return text::shownSafely(program) + " ended abnormally";
}

std::string runOnce(const std::string& program, const Notification& notification,
                    std::chrono::milliseconds limit) {
  // These strings, like `variables` below, own the bytes argv and envp point into, so they must
  // stay alive and unchanged until the spawn returns.
  const std::string summary = text::shownSafely(notification.summary);
  const std::string body = text::shownSafely(notification.body);
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(summary.c_str()),
                          const_cast<char*>(body.c_str()), nullptr};
  std::vector<std::string> variables = environmentFor(notification);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The program starts with the signals the pass holds back let through again.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t child = -1;
  const int started =
      ::posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns the error number itself, so errno is not read here.
  if (started != 0) return text::shownSafely(program) + " could not be started: " + std::strerror(started);

  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The pause doubles from 1 ms through 2, 4, 8, 16 and 32 and then stays at 50, so a quick
  // program is noticed at once and a slow one costs about 20 checks a second.
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    // A raw status of 0 means a normal exit with code 0; a death by signal is never 0.
    if (ended == child) return status == 0 ? std::string() : endedText(program, status);
    if (ended < 0 && errno != EINTR) return text::shownSafely(program) + ": " + std::strerror(errno);
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      // The killed child still has to be waited for, or it would stay as a zombie; a wait cut
      // short by a signal is taken up again.
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return text::shownSafely(program) + " did not end within " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " seconds";
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace

Teller commandTeller(std::string program, std::chrono::milliseconds limit) {
  // The teller keeps its own copy of the program's name, so it may outlive the caller's string.
  return [program = std::move(program), limit](const Notification& notification) {
    return runOnce(program, notification, limit);
  };
}

}  // namespace pel::notify
