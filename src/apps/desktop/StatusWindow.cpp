#include "apps/desktop/StatusWindow.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>

namespace tx::wxui {

CWxStatusSink::CWxStatusSink() : shared_(std::make_shared<Shared>()) {}

CWxStatusSink::~CWxStatusSink() { Attach(nullptr); }

void CWxStatusSink::Attach(IStatusWindow* window) {
  std::lock_guard lock(shared_->Mutex);
  shared_->Window = window;
}

IStatusWindow* CWxStatusSink::Window() const {
  std::lock_guard lock(shared_->Mutex);
  return shared_->Window;
}

template <typename F>
void CWxStatusSink::OnWindow(F f) {
  if (wxIsMainThread()) {
    if (IStatusWindow* w = Window()) f(*w);
    return;
  }
  // The shared state outlives the sink for calls still queued when it goes.
  if (!wxTheApp) return;
  wxTheApp->CallAfter([shared = shared_, f] {
    IStatusWindow* w;
    {
      std::lock_guard lock(shared->Mutex);
      w = shared->Window;
    }
    if (w) f(*w);
  });
}

void CWxStatusSink::OnStatusText(StatusCode code, const std::string& text) {
  const int pane = int(code);
  if (pane < 0 || pane > 3) return;
  uint64_t number;
  {
    std::lock_guard lock(shared_->Mutex);
    number = ++shared_->Sent;
  }
  OnWindow([shared = shared_, pane, number, code, text](IStatusWindow& w) {
    {
      std::lock_guard lock(shared->Mutex);
      if (number < shared->Shown[pane]) return;
      shared->Shown[pane] = number;
    }
    w.ShowStatusText(code, text);
  });
}

void CWxStatusSink::OnClosingText(const std::string& text) {
  // Texts a worker thread queued before must not land on top of the closing words.
  if (wxIsMainThread() && wxTheApp) wxTheApp->ProcessPendingEvents();
  OnStatusText(StatusCode::StatusLine, text);
}

void CWxStatusSink::OnProgress(bool show, uint32_t upper, uint32_t pos) {
  OnWindow([=](IStatusWindow& w) { w.ShowProgress(show, upper, pos); });
}

bool CWxStatusSink::PumpMessages() {
  if (!wxIsMainThread() || !wxTheApp) return false;
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  std::unique_ptr<wxEventLoopBase> ownLoop;  // before the main loop runs
  if (!loop && wxTheApp->GetTraits()) {
    ownLoop.reset(wxTheApp->GetTraits()->CreateEventLoop());
    loop = ownLoop.get();
  }
  // A status text sent from a handler that runs inside this pump must not start a second,
  // nested one.
  if (loop && !loop->IsYielding()) {
    // Input, repaints, timers and queued calls, but no idle processing: that would delete
    // windows closed meanwhile while their handlers may still be running below this call.
    loop->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_CLIPBOARD);
    wxTheApp->ProcessPendingEvents();
  }
  IStatusWindow* w = Window();
  return w && w->TakeQuitRequest();
}

void CWxStatusSink::WaitForEvents(int timeoutMs) {
  // A short nap between pumps: the window is served at least every 10 ms.
  wxMilliSleep(unsigned(std::clamp(timeoutMs, 0, 10)));
}

void CWxStatusSink::RefreshCommands() {
  OnWindow([](IStatusWindow& w) { w.UpdateCommands(); });
}

}  // namespace tx::wxui
