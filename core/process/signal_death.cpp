#include "core/process/signal_death.h"

#include <signal.h>

namespace pel {

void dieOfSignal(int signalNumber) noexcept {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(signalNumber, &defaultAction, nullptr);
  // The handler runs with its signal blocked; raised again it would wait for the handler to end.
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signalNumber);
}

}  // namespace pel
