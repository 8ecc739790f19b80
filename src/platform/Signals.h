#pragma once
// Requests from outside to stop the program: Ctrl-C (interrupt), a termination request (a
// service manager, kill) and the loss of the terminal (hang-up). The handlers only count them;
// the program reads them at its own pace and ends by its ordinary exit step.
namespace tx {

enum class StopSignal : int { None = 0, Interrupt = 2, HangUp = 1, Terminate = 15 };

// Installs the handlers. A blocking read of standard input returns when a request arrives.
// With exitOnSecond, a second request ends the process at once with status 2 (or 128 plus the
// signal number for a termination request or hang-up).
void WatchStopSignals(bool exitOnSecond);
// Back to the system's default handling.
void RestoreStopSignals();
// The first request received, or None.
StopSignal FirstStopSignal();
// Tests: forget the requests received.
void ResetStopSignals();

}  // namespace tx
