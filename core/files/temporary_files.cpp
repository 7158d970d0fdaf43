#include "core/files/temporary_files.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "core/files/detail.h"
#include "core/files/text_file.h"
#include "core/process/signal_death.h"

namespace pel {
namespace {

// A rewrite has one temporary file at a time, a set-aside or a backup one more; a few slots
// are plenty. A slot is filled before it is published, so a handler never reads half a path.
struct TemporarySlot {
  std::atomic<bool> taken{false};
  std::atomic<bool> published{false};
  std::array<char, PATH_MAX> path{};
};

std::array<TemporarySlot, 8>& slots() {
  static std::array<TemporarySlot, 8> all;
  return all;
}

// The fatal signals that a handler of the files module turns into "remove the temporary files,
// then die of the signal"; only where the program left the default action in place.
constexpr std::array<int, 13> kEndingSignals{SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                             SIGXCPU, SIGVTALRM, SIGPROF, SIGPIPE, SIGPOLL, SIGPWR};

extern "C" void removeTemporariesAndDie(int signalNumber) {
  removeTemporaryFilesOnSignal();
  dieOfSignal(signalNumber);
}

}  // namespace

void removeTemporaryFilesOnSignal() noexcept {
  for (TemporarySlot& slot : slots()) {
    if (slot.published.load()) ::unlink(slot.path.data());
  }
}

namespace files {

void registerTemporaryFile(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (TemporarySlot& slot : slots()) {
    bool expected = false;
    if (!slot.taken.compare_exchange_strong(expected, true)) continue;
    std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
    slot.published.store(true);
    return;
  }
}

void forgetTemporaryFile(const std::string& path) {
  for (TemporarySlot& slot : slots()) {
    if (slot.published.load() && path == slot.path.data()) {
      slot.published.store(false);
      slot.taken.store(false);
      return;
    }
  }
}

}  // namespace files

files::EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signalNumber : kEndingSignals) sigaddset(&ending, signalNumber);
  ::pthread_sigmask(SIG_BLOCK, &ending, &previous_);
}

files::EndingSignalsHeld::~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

namespace {

// The dispositions the guards below changed, and how many guards are in force: the first
// changes them, the last puts them back, and those between cost a lock and no system call (a
// sync writes thousands of files, each under its own guard).
struct GuardedSignals {
  std::mutex lock;
  int endingGuards = 0;
  unsigned endingReplaced = 0;
  int sizeGuards = 0;
  bool sizeReplaced = false;
  struct sigaction sizePrevious {};
};

GuardedSignals& guarded() {
  static GuardedSignals all;
  return all;
}

}  // namespace

files::FileSizeSignalIgnored::FileSizeSignalIgnored() {
  GuardedSignals& signals = guarded();
  const std::lock_guard<std::mutex> held(signals.lock);
  if (signals.sizeGuards++ > 0) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  signals.sizeReplaced = ::sigaction(SIGXFSZ, &ignore, &signals.sizePrevious) == 0;
  // A disposition the program chose itself stays.
  if (signals.sizeReplaced && signals.sizePrevious.sa_handler != SIG_DFL) {
    ::sigaction(SIGXFSZ, &signals.sizePrevious, nullptr);
    signals.sizeReplaced = false;
  }
}

files::FileSizeSignalIgnored::~FileSizeSignalIgnored() {
  GuardedSignals& signals = guarded();
  const std::lock_guard<std::mutex> held(signals.lock);
  if (--signals.sizeGuards > 0 || !signals.sizeReplaced) return;
  ::sigaction(SIGXFSZ, &signals.sizePrevious, nullptr);
  signals.sizeReplaced = false;
}

files::TemporaryFileGuard::TemporaryFileGuard() {
  GuardedSignals& signals = guarded();
  const std::lock_guard<std::mutex> held(signals.lock);
  if (signals.endingGuards++ > 0) return;
  struct sigaction handler {};
  handler.sa_handler = removeTemporariesAndDie;
  sigemptyset(&handler.sa_mask);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction current {};
    if (::sigaction(kEndingSignals[i], nullptr, &current) != 0) continue;
    // A handler or an ignore the program chose itself stays; the terminal's own handlers call
    // removeTemporaryFilesOnSignal themselves.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    if (::sigaction(kEndingSignals[i], &handler, nullptr) == 0) signals.endingReplaced |= 1U << i;
  }
}

files::TemporaryFileGuard::~TemporaryFileGuard() {
  GuardedSignals& signals = guarded();
  const std::lock_guard<std::mutex> held(signals.lock);
  if (--signals.endingGuards > 0) return;
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if ((signals.endingReplaced & (1U << i)) != 0) ::sigaction(kEndingSignals[i], &defaultAction, nullptr);
  }
  signals.endingReplaced = 0;
}

}  // namespace pel
