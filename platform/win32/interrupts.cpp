// Interrupts on Windows: the console's control events recorded in a flag.
#include <atomic>

#include "platform/win32/win32_support.h"

namespace platform {
namespace {

std::atomic<int> caught{0};

BOOL WINAPI OnConsoleControl(::DWORD event) {
  // The numbers of the POSIX signals that stand for the same requests.
  const int number = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 2 : 15;
  int none = 0;
  caught.compare_exchange_strong(none, number);
  if (number == 2) return TRUE;
  // After a close, logoff or shutdown the system ends the process as soon as
  // this returns: waiting here leaves the program the time to clean up and
  // exit, which ends this thread too.
  ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void CatchInterrupts() { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

int InterruptSignal() { return caught.load(); }

}  // namespace platform
