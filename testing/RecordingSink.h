#pragma once
// Status sinks for tests and benchmarks: one that discards, one that records.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "status/StatusSink.h"

namespace tx {

// Discards everything; never quits.
class CNullSink : public IStatusSink {
 public:
  void OnStatusText(StatusCode, const std::string&) override {}
  void OnProgress(bool, uint32_t, uint32_t) override {}
  bool PumpMessages() override { return false; }
};

// Records every call for tests. A quit can be scheduled for a later pump, and a hook can run
// inside each pump (to press Cancel "while the operation pumps"). Thread-safe.
class CRecordingSink : public IStatusSink {
 public:
  struct Text {
    StatusCode Code;
    std::string Value;
  };
  struct Progress {
    bool Show;
    uint32_t Upper, Pos;
  };

  void OnStatusText(StatusCode code, const std::string& text) override;
  void OnProgress(bool show, uint32_t upper, uint32_t pos) override;
  bool PumpMessages() override;
  void WaitForEvents(int timeoutMs) override;
  void RefreshCommands() override;

  // The pump with this number (1 = the next one) reports a quit; 0 never.
  void QuitOnPump(int pumpNumber);
  // Runs inside every pump, before the quit check.
  void SetPumpHook(std::function<void()> hook);

  std::vector<Text> Texts() const;
  // The texts sent to one target, in order.
  std::vector<std::string> TextsFor(StatusCode code) const;
  // The last text of a target; empty when none.
  std::string LastText(StatusCode code) const;
  std::vector<Progress> ProgressCalls() const;
  int PumpCount() const;
  int RefreshCount() const;
  // True when the quit has been reported and posted again (the main loop would end).
  bool QuitPosted() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Text> texts_;
  std::vector<Progress> progress_;
  std::function<void()> hook_;
  int pumps_ = 0;
  int quitOn_ = 0;
  int refreshes_ = 0;
  bool quitPosted_ = false;
};

}  // namespace tx
