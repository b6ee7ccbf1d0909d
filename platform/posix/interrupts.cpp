// Interrupts on POSIX: SIGINT, SIGTERM and SIGHUP recorded in a flag.
#include <signal.h>

#include <atomic>

#include "platform/platform.h"

namespace platform {
namespace {

// Lock-free, so the handler may store to it (async-signal-safe).
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int number) {
  int none = 0;
  caught.compare_exchange_strong(none, number);
}

void Catch(int number) {
  struct sigaction old = {};
  if (sigaction(number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Reads and writes of regular files go on where they were; the program looks
  // at the flag between its own steps.
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

}  // namespace

void CatchInterrupts() {
  Catch(SIGINT);
  Catch(SIGTERM);
  Catch(SIGHUP);
}

int InterruptSignal() { return caught.load(); }

}  // namespace platform
