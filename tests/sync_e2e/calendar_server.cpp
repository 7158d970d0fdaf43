/*
 * Runs a Radicale server as a child process for the tests and reports which sync tools are absent.
 * Each start attempt picks a free loopback port, writes a config naming it, forks, and then polls
 * the port until a connection succeeds or the child exits. Only a successful attempt stores the
 * child in pid_, so a negative pid_ means there is nothing to stop. Stopping asks with SIGTERM
 * first and turns to SIGKILL after a deadline.
 */
#include "tests/sync_e2e/calendar_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kStartPatience = std::chrono::seconds(30);
constexpr auto kStopPatience = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(50);

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A port nothing listens on now: the system picks one for a socket bound to port 0. Another
// program may take it before the server does; start() then tries another.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// A completed TCP connection counts as an answer; no HTTP request is sent.
bool answers(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = loopback(port);
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Does not block: waitpid gives 0 while the child runs and its pid once it has ended. That also
// reaps the child, so after a true result the pid must not be waited for or signalled again.
bool ended(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

std::string missingSyncTools() {
  std::string missing;
  for (const char* tool : {"radicale", "vdirsyncer"}) {
    // With both tools absent this builds "radicale and vdirsyncer".
    if (!toolAvailable(tool)) missing += std::string(missing.empty() ? "" : " and ") + tool;
  }
  if (missing.empty()) return missing;
  return missing + " not found: install the radicale and vdirsyncer packages (.ci/run does) to run the sync tests";
}

CalendarServer::CalendarServer(const fs::path& folder) {
  fs::create_directories(folder);
  log_ = folder / "radicale.log";
  // Three attempts that all time out take about 90 seconds. The failure is recorded without
  // throwing, so the object still exists and running() is false.
  for (int attempt = 0; attempt < 3 && pid_ < 0; ++attempt) start(folder);
  if (pid_ < 0) ADD_FAILURE() << "Radicale did not start answering within the deadline:\n" << log();
}

CalendarServer::~CalendarServer() { stop(); }

std::string CalendarServer::log() const { return readFile(log_); }

bool CalendarServer::start(const fs::path& folder) {
  port_ = freePort();
  const fs::path config = folder / "radicale.conf";
  writeFile(config, "[server]\nhosts = 127.0.0.1:" + std::to_string(port_) +
                        "\n[auth]\ntype = none\n[storage]\nfilesystem_folder = " + (folder / "collections").string() +
                        "\n[logging]\nlevel = warning\n");
  const std::string configPath = config.string();
  const std::string logPath = log_.string();
  // The child leads its own process group, set on both sides of the fork so that it holds
  // whichever runs first. Killing -pid then reaches the server's own children too.
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::setpgid(0, 0);
    const int devNull = ::open("/dev/null", O_RDONLY);
    // Appending keeps the output of earlier attempts for log().
    const int logFile = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(logFile, STDOUT_FILENO);
    ::dup2(logFile, STDERR_FILENO);
    ::execlp("radicale", "radicale", "--config", configPath.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  const auto deadline = Clock::now() + kStartPatience;
  while (Clock::now() < deadline) {
    if (answers(port_)) {
      pid_ = pid;
      return true;
    }
    // Also true when execlp failed and the child left with 127.
    if (ended(pid)) return false;  // the port was taken meanwhile, say
    std::this_thread::sleep_for(kPollInterval);
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return false;
}

void CalendarServer::stop() {
  if (pid_ < 0) return;
  ::kill(-pid_, SIGTERM);
  const auto deadline = Clock::now() + kStopPatience;
  while (!ended(pid_)) {
    if (Clock::now() > deadline) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // Makes a second stop() do nothing, rather than signal a reaped pid.
  pid_ = -1;
}

}  // namespace pel::testing
