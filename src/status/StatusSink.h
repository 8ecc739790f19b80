#pragma once
// The main window's side of the status channel: where status texts and progress go, and how
// the user-interface thread's events are dispatched while an operation runs.
//
// Threads: OnStatusText and OnProgress are called from the user-interface thread and from
// worker threads, so an implementation must be thread-safe (a window marshals the call to its
// own thread, without waiting for it). PumpMessages, WaitForEvents and RefreshCommands are
// called on the user-interface thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace tx {

// Where a status text goes. Other values (above 3) show nothing but still check for a cancel.
enum class StatusCode : int {
  Main = 0,        // main pane of the status bar
  Network = 1,     // network pane of the status bar
  StatusLine = 2,  // the status line; also kept as the last status text
  Address = 3,     // the address box
};

class IStatusSink {
 public:
  virtual ~IStatusSink() = default;

  // Shows text in the target of code (only called for codes 0 to 3).
  virtual void OnStatusText(StatusCode code, const std::string& text) = 0;
  // The last words of an operation that a cancel ended (what it did and did not do); shown in
  // the status line even though the cancel has been delivered.
  virtual void OnClosingText(const std::string& text) { OnStatusText(StatusCode::StatusLine, text); }
  // show: set the progress bar to pos of 0..upper and show it; otherwise hide it.
  virtual void OnProgress(bool show, uint32_t upper, uint32_t pos) = 0;
  // Dispatches every event that is waiting. When it meets a request to quit, it arranges for
  // the main loop to still end the program afterwards (posts the quit again), stops and
  // returns true.
  virtual bool PumpMessages() = 0;
  // Blocks until an event arrives or timeoutMs passes (used while waiting for a worker).
  virtual void WaitForEvents(int timeoutMs);
  // The busy state changed: refresh which commands are enabled.
  virtual void RefreshCommands() {}
};

}  // namespace tx
