#include "platform/Signals.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

namespace tx {

namespace {

std::atomic<int> gFirst{0};
std::atomic<int> gCount{0};
std::atomic<bool> gExitOnSecond{false};

StopSignal Kind(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return StopSignal::Interrupt;
    case CTRL_CLOSE_EVENT: return StopSignal::HangUp;
    default: return StopSignal::Terminate;  // log-off, shut-down
  }
}

// Runs on a thread of its own that the system starts for each console event.
BOOL WINAPI OnConsoleEvent(DWORD type) {
  const int kind = int(Kind(type));
  if (gCount.load() > 0 && gExitOnSecond.load()) std::_Exit(kind == int(StopSignal::Interrupt) ? 2 : 128 + kind);
  int none = 0;
  gFirst.compare_exchange_strong(none, kind);
  ++gCount;
  // A pending console read gives up so the program sees the request.
  ::CancelIoEx(::GetStdHandle(STD_INPUT_HANDLE), nullptr);
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process when this returns: give the program time to finish.
    ::Sleep(4000);
  }
  return TRUE;
}

}  // namespace

void WatchStopSignals(bool exitOnSecond) {
  gExitOnSecond = exitOnSecond;
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void RestoreStopSignals() { ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

StopSignal FirstStopSignal() { return StopSignal(gFirst.load()); }

void ResetStopSignals() {
  gFirst = 0;
  gCount = 0;
}

}  // namespace tx
