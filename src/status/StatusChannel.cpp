/*
 * Carries status, progress and cancel between a running operation and the main window. A mutex
 * guards the sink pointer, the last status text, the busy count and the closed flag; the operation
 * state, the quit flag and the user-interface thread id are atomics read without it. Each sink
 * call uses a pointer copied under the lock and is made after the lock is released. SetBusy moves
 * the state from Idle to Busy and back, RequestCancel moves Busy to Canceling, and the status and
 * progress calls pump on the user-interface thread and then answer whether Canceling has been
 * reached.
 */
#include "status/StatusChannel.h"

#include <chrono>

namespace tx {

// The constructing thread counts as the user-interface thread until SetUiThread names another.
CStatusChannel::CStatusChannel(IStatusSink* sink) : sink_(sink), uiThread_(std::this_thread::get_id()) {}

void CStatusChannel::SetSink(IStatusSink* sink) {
  std::lock_guard lock(mutex_);
  sink_ = sink;
}

bool CStatusChannel::HasWindow() const {
  std::lock_guard lock(mutex_);
  return sink_ != nullptr;
}

void CStatusChannel::SetUiThread() { uiThread_.store(std::this_thread::get_id()); }

bool CStatusChannel::OnUiThread() const { return uiThread_.load() == std::this_thread::get_id(); }

bool CStatusChannel::SendStatus(std::string_view text, StatusCode code) {
  IStatusSink* sink;
  bool closed;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
    closed = closed_;
    // After the closing words of a canceled operation, its winding down shows nothing.
    if (closed_ && code == StatusCode::StatusLine) sink = nullptr;
    // The last status text is kept only for the status line, and only when a sink will show it.
    if (sink && code == StatusCode::StatusLine) lastStatus_ = std::string(text);
  }
  // The sink is called without the lock: a window may pump events that come back here.
  const int c = int(code);
  // Codes outside 0..3 skip the sink but still reach the cancel check below: code 7 shows nothing,
  // yet returns false once Canceling.
  if (sink && c >= 0 && c <= 3) sink->OnStatusText(code, std::string(text));
  // On the user-interface thread this pumps first, so a Cancel click still queued is seen by this
  // very call.
  if (IsNotCanceled(true)) return true;
  // Each call that finds a cancel pending shows "Canceled", unless closing words were already
  // sent, which then stay in view.
  if (sink && !closed) {
    {
      std::lock_guard lock(mutex_);
      lastStatus_ = CanceledText;
    }
    sink->OnStatusText(StatusCode::StatusLine, CanceledText);
  }
  return false;
}

void CStatusChannel::SendClosingStatus(std::string_view text) {
  IStatusSink* sink;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
    if (sink) lastStatus_ = std::string(text);
    // Closing words only suppress later status lines while an operation is busy; SetBusy clears
    // the flag when the count returns to 0.
    closed_ = busyCount_ > 0;
  }
  if (sink) sink->OnClosingText(std::string(text));
}

bool CStatusChannel::SendProgress(uint32_t upper, uint32_t pos) {
  IStatusSink* sink;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
  }
  if (sink) sink->OnProgress(true, upper, pos);
  // Progress calls double as cancel checks, pumping on the user-interface thread.
  return IsNotCanceled(true);
}

bool CStatusChannel::HideProgress() {
  IStatusSink* sink;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
  }
  if (sink) sink->OnProgress(false, 0, 0);
  return IsNotCanceled(true);
}

void CStatusChannel::SetBusy(bool busy) {
  bool changed = false;
  IStatusSink* sink;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
    if (busy) {
      // Only the step from 0 sets Busy: two nested BusyScopes give a count of 2 and one state
      // change, so a cancel pending in the outer level is not overwritten.
      if (busyCount_++ == 0) {
        state_.store(int(OperationState::Busy));
        changed = true;
      }
    } else if (busyCount_ > 0) {
      // Leaving at 0 changes nothing. Reaching 0 sets Idle, which drops a pending cancel, and
      // clears the closed flag for the next operation.
      if (--busyCount_ == 0) {
        state_.store(int(OperationState::Idle));
        closed_ = false;
        changed = true;
      }
    }
  }
  // Idle processing does not run while an operation pumps, so commands are refreshed here.
  if (changed && sink && OnUiThread()) sink->RefreshCommands();
}

int CStatusChannel::BusyCount() const {
  std::lock_guard lock(mutex_);
  return busyCount_;
}

void CStatusChannel::PumpMessages() {
  if (!OnUiThread()) return;  // a worker has no events of its own
  IStatusSink* sink;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
  }
  // A quit met while pumping forces Canceling whatever the state, unlike RequestCancel, and quit_
  // stays set.
  if (sink && sink->PumpMessages()) {
    quit_.store(true);
    state_.store(int(OperationState::Canceling));
  }
}

OperationState CStatusChannel::GetOperationState(bool pump) {
  if (pump) PumpMessages();
  return OperationState(state_.load());
}

bool CStatusChannel::IsNotCanceled(bool pump) { return GetOperationState(pump) != OperationState::Canceling; }

bool CStatusChannel::RequestCancel() {
  int expected = int(OperationState::Busy);
  // Succeeds only from Busy; from Idle or Canceling the state is left as it is and false is
  // returned.
  return state_.compare_exchange_strong(expected, int(OperationState::Canceling));
}

std::optional<std::string> CStatusChannel::LastStatusText() const {
  std::lock_guard lock(mutex_);
  if (!sink_) return std::nullopt;
  return lastStatus_;
}

bool CStatusChannel::WaitUntil(const std::function<bool()>& done, int pollMs) {
  // pollMs below 1 becomes 1; naps are capped at 10 ms, so the default 20 naps 10 ms.
  if (pollMs < 1) pollMs = 1;
  const auto nap = std::chrono::milliseconds(std::min(pollMs, 10));
  // Off the user-interface thread there are no events to serve, so done() is simply polled.
  if (!OnUiThread()) {
    while (!done()) std::this_thread::sleep_for(nap);
    return IsNotCanceled(false);
  }
  bool canceled = false;
  while (!done()) {
    IStatusSink* sink;
    {
      std::lock_guard lock(mutex_);
      sink = sink_;
    }
    if (sink)
      sink->WaitForEvents(pollMs);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    // Checked again after the wait, so no events are pumped once the work is done.
    if (done()) break;
    PumpMessages();
    if (!IsNotCanceled(false) || quit_.load()) {
      canceled = true;
      break;
    }
  }
  // After a cancel the worker learns of it from its own status calls and ends by itself;
  // the window keeps being served meanwhile.
  while (!done()) {
    PumpMessages();
    std::this_thread::sleep_for(nap);
  }
  // A cancel met in the loop gives false even if the state has since returned to Idle.
  return !canceled && IsNotCanceled(false);
}

uint32_t CStatusChannel::WaitForThread(CWorkerThread& worker) {
  // An unstarted worker is not waited for; Join then returns 0.
  if (worker.Started()) WaitUntil([&] { return worker.Finished(); });
  return worker.Join();
}

CWorkerThread::~CWorkerThread() { Join(); }

void CWorkerThread::Start(std::function<uint32_t()> body) {
  // Joining first lets one object run bodies in turn; the flags are reset before the new thread
  // starts, so Finished() does not report the earlier run.
  Join();
  finished_.store(false);
  exitCode_ = 0;
  thread_ = std::thread([this, body = std::move(body)] {
    uint32_t code = 1;
    try {
      code = body();
    } catch (...) {
      code = 1;
    }
    // The exit code is stored before the finished flag, and Join reads it only after the thread
    // has joined.
    exitCode_ = code;
    finished_.store(true);
  });
}

uint32_t CWorkerThread::Join() {
  if (thread_.joinable()) thread_.join();
  return exitCode_;
}

}  // namespace tx
