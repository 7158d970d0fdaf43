// pel-time: runs a command several times and prints the median wall time and peak memory.
//
//   pel-time [--runs N] [--warmup N] [--stdin FILE] [--stdout FILE] [--prepare SHELL-COMMAND]
//            [--env NAME=VALUE]... -- CMD ARGS... [;; CMD ARGS...]
//
// A lone ";;" separates commands that are timed together as one run, each started only when
// the one before it ended successfully (so "cp a b ;; sync b" is a durable copy). Each command
// is started directly, without a shell, so that no shell's start-up is counted. Standard input
// comes from the --stdin FILE (else /dev/null) and output goes to the --stdout FILE (else
// /dev/null; note that GNU grep stops at the first match when its output is /dev/null, so time
// it into a real file). The prepare command runs
// through /bin/sh before every run, untimed, e.g. to put back a file that the run rewrites.
// --env adds a variable to the timed commands' environment only (a fake clock, say), so that
// it cannot change the timer's own clock.
//
// Prints one line: "median_ms min_ms max_ms peak_kib runs", where peak_kib is the largest
// resident set of any timed process (what /usr/bin/time -v calls the maximum resident set
// size). Exits with status 1 if any run fails.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using Command = std::vector<std::string>;

struct Options {
  int runs = 10;
  int warmup = 1;
  std::string input = "/dev/null";
  std::string output = "/dev/null";
  std::string prepare;
  std::vector<std::string> environment;
  std::vector<Command> commands;
};

struct Outcome {
  bool ok = true;
  long peakKib = 0;
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "pel-time: " << message << '\n';
  std::exit(1);
}

Options parse(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    const std::string_view name(argv[i]);
    if (i + 1 >= argc) fail("missing value after " + std::string(name));
    const char* value = argv[++i];
    if (name == "--runs") {
      options.runs = std::max(1, std::atoi(value));
    } else if (name == "--warmup") {
      options.warmup = std::max(0, std::atoi(value));
    } else if (name == "--stdin") {
      options.input = value;
    } else if (name == "--stdout") {
      options.output = value;
    } else if (name == "--env") {
      options.environment.emplace_back(value);
    } else if (name == "--prepare") {
      options.prepare = value;
    } else {
      fail("unknown option " + std::string(name));
    }
  }
  options.commands.emplace_back();
  for (++i; i < argc; ++i) {
    if (std::string_view(argv[i]) == ";;") {
      options.commands.emplace_back();
    } else {
      options.commands.back().emplace_back(argv[i]);
    }
  }
  for (const Command& command : options.commands) {
    if (command.empty()) fail("an empty command; usage: pel-time [options] -- CMD ARGS... [;; CMD ARGS...]");
  }
  return options;
}

// Starts one command with the given input and output and waits for it.
Outcome runOne(const Command& command, const Options& options) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> arguments;
  for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  std::vector<char*> variables;
  for (const std::string& variable : options.environment)
    variables.push_back(const_cast<char*>(variable.c_str()));
  for (char** variable = environ; *variable != nullptr; ++variable) variables.push_back(*variable);
  variables.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), variables.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) fail(command[0] + ": " + std::strerror(error));
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) fail(std::string("wait: ") + std::strerror(errno));
  }
  return Outcome{WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss};
}

void prepare(const Options& options) {
  if (options.prepare.empty()) return;
  if (std::system(options.prepare.c_str()) != 0) fail("the prepare command failed: " + options.prepare);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  std::vector<double> times;
  long peakKib = 0;
  for (int run = 0; run < options.warmup + options.runs; ++run) {
    prepare(options);
    const auto start = std::chrono::steady_clock::now();
    for (const Command& command : options.commands) {
      const Outcome outcome = runOne(command, options);
      if (!outcome.ok) fail(command[0] + " failed");
      peakKib = std::max(peakKib, outcome.peakKib);
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    if (run >= options.warmup) times.push_back(elapsed.count());
  }
  std::sort(times.begin(), times.end());
  const std::size_t middle = times.size() / 2;
  const double median = times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
  std::printf("%.3f %.3f %.3f %ld %zu\n", median, times.front(), times.back(), peakKib, times.size());
  return 0;
}
