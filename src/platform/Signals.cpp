/*
 * POSIX handlers for interrupt, termination and hang-up that only record the first signal and
 * count the requests in sig_atomic_t globals. FirstStopSignal maps the stored signal number to a
 * StopSignal.
 */
#include "platform/Signals.h"

#include <signal.h>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace tx {

namespace {

volatile std::sig_atomic_t gFirst = 0;
volatile std::sig_atomic_t gCount = 0;
volatile std::sig_atomic_t gExitOnSecond = 0;

extern "C" void OnStopSignal(int signal) {
  // On a second request with exitOnSecond set, std::_Exit ends the process at once without running
  // exit handlers. SIGTERM (15) gives status 143 and SIGHUP (1) gives 129.
  if (gCount > 0 && gExitOnSecond) std::_Exit(signal == SIGINT ? 2 : 128 + signal);
  if (gCount == 0) gFirst = signal;
  gCount = gCount + 1;
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a read waiting for an answer gives up
  sigaction(signal, &action, nullptr);
}

}  // namespace

void WatchStopSignals(bool exitOnSecond) {
  gExitOnSecond = exitOnSecond ? 1 : 0;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) Install(s, OnStopSignal);
}

void RestoreStopSignals() {
  for (int s : {SIGINT, SIGTERM, SIGHUP}) Install(s, SIG_DFL);
}

StopSignal FirstStopSignal() {
  switch (gFirst) {
    case SIGINT: return StopSignal::Interrupt;
    case SIGTERM: return StopSignal::Terminate;
    case SIGHUP: return StopSignal::HangUp;
    default: return StopSignal::None;
  }
}

// The handlers stay installed; only the record of requests is cleared.
void ResetStopSignals() {
  gFirst = 0;
  gCount = 0;
}

}  // namespace tx
