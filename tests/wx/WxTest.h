#pragma once
// Helpers for the desktop program's tests: they run inside a wx application on a private X
// server (see WxTestMain.cpp); every wait is bounded.
#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>

namespace tx::test {

// Dispatches wx events until done() or the time is up; returns done().
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();  // idle handlers, deferred deletes
    wxMilliSleep(5);
  }
  return true;
}

// Dispatches wx events for a while (windows mapped, deferred deletes done).
inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

}  // namespace tx::test
