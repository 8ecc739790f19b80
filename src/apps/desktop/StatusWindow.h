#pragma once
// The status channel's sink over the main window. Texts and progress from worker threads are
// handed to the user-interface thread without waiting; pumping dispatches the waiting wx
// events (repaints, timers, the Cancel button) and reports a request to close the window as
// the quit that stops the running operation.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "status/StatusSink.h"

namespace tx::wxui {

// What the sink needs of the main window (user-interface thread only).
class IStatusWindow {
 public:
  virtual ~IStatusWindow() = default;
  virtual void ShowStatusText(StatusCode code, const std::string& text) = 0;
  virtual void ShowProgress(bool show, uint32_t upper, uint32_t pos) = 0;
  virtual void UpdateCommands() = 0;
  // True once per request to close the window that arrived while an operation ran.
  virtual bool TakeQuitRequest() = 0;
};

class CWxStatusSink : public IStatusSink {
 public:
  CWxStatusSink();
  ~CWxStatusSink() override;

  // The window (null: none; texts are then dropped). User-interface thread.
  void Attach(IStatusWindow* window);

  void OnStatusText(StatusCode code, const std::string& text) override;
  void OnClosingText(const std::string& text) override;
  void OnProgress(bool show, uint32_t upper, uint32_t pos) override;
  bool PumpMessages() override;
  void WaitForEvents(int timeoutMs) override;
  void RefreshCommands() override;

 private:
  struct Shared {
    std::mutex Mutex;
    IStatusWindow* Window = nullptr;
    // Texts are numbered as they are sent; one that arrives after a later one for the same
    // pane is stale (a worker's queued "Receiving reply" after the run's summary).
    uint64_t Sent = 0;
    uint64_t Shown[4] = {};
  };
  IStatusWindow* Window() const;
  // Runs f with the window on the user-interface thread (now when already there).
  template <typename F>
  void OnWindow(F f);

  std::shared_ptr<Shared> shared_;
};

}  // namespace tx::wxui
