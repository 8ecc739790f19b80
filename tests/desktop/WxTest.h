#pragma once
// Helpers for the desktop program's tests: they run inside a wx application on a private X
// server (see WxTestMain.cpp); every wait is bounded.
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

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

// A picture of the window as it is on the screen, saved as DIR/NAME.png when the environment
// names a folder in TX_SCREENSHOT_DIR (to look at what a test drove; nothing otherwise). The
// X server's own dump (xwd, from x11-apps) is used when there is one: what the toolkit draws
// into its windows cannot always be read back through a screen device context.
inline void Screenshot(wxWindow* window, const std::string& name) {
  const char* dir = std::getenv("TX_SCREENSHOT_DIR");
  if (!dir || !*dir || !window) return;
  window->Raise();
  window->Refresh();
  // A window just shown is drawn a moment after it is mapped.
  PumpUntil([window] { return window->IsShownOnScreen(); }, 3000);
  PumpFor(1500);
  const wxRect r = window->GetScreenRect();
  const std::string png = std::string(dir) + "/" + name + ".png";
  if (std::system("command -v xwd >/dev/null 2>&1") == 0) {
    const std::string dump = std::string(dir) + "/" + name + ".xwd";
    // A dialog is taken by its title: it may have a depth of its own, which a dump of the
    // whole screen does not show. The title is made unique for the moment of the dump, so an
    // earlier window of the same title is never taken instead.
    std::string source = "-root", crop;
    wxDialog* dialog = dynamic_cast<wxDialog*>(window);
    const wxString title = dialog ? dialog->GetTitle() : wxString();
    if (dialog) {
      static int shots = 0;
      const std::string unique = title.utf8_string() + " (shot " + std::to_string(++shots) + ")";
      dialog->SetTitle(wxString::FromUTF8(unique));
      PumpFor(100);
      std::string quoted;
      for (char c : unique) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
      source = "-name '" + quoted + "'";
    } else {
      crop = " " + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
             std::to_string(r.height);
    }
    const std::string command = "xwd -silent " + source + " > '" + dump +
                                "' && /usr/bin/python3 '" TX_SOURCE_DIR "/tests/desktop/xwd2png.py' '" + dump + "' '" +
                                png + "'" + crop + "; rm -f '" + dump + "'";
    const bool taken = std::system(command.c_str()) == 0;
    if (dialog) dialog->SetTitle(title);
    if (taken) return;
  }
  wxBitmap picture(r.width, r.height, 24);
  {
    wxScreenDC screen;
    wxMemoryDC memory(picture);
    memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
  }
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  picture.SaveFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
}

// The modal dialog on top, if any.
inline wxDialog* TopModalDialog() {
  wxDialog* found = nullptr;
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && d->IsShown()) found = d;
  return found;
}

// Runs answer on the next modal dialog above below, from the event loop that dialog runs: for
// a dialog opened from inside a DialogAnswerer answer, which that answerer cannot see.
inline void WhenShown(wxDialog* below, std::function<void(wxDialog&)> answer) {
  wxTheApp->CallAfter([below, answer] {
    wxDialog* d = TopModalDialog();
    if (!d || d == below) {
      WhenShown(below, answer);
      return;
    }
    answer(*d);
  });
}

// Presses a button of a dialog as a click does (the dialog's own handlers run).
inline void Click(wxWindow* button) {
  wxCommandEvent e(wxEVT_BUTTON, button->GetId());
  e.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(e);
}
inline void Click(wxWindow* parent, int id) {
  if (wxWindow* b = parent->FindWindow(id)) Click(b);
}

// Answers the modal dialogs that come up, in order, with the queued functions (each must end
// its dialog). A dialog nobody expected is recorded and closed with Cancel after a while, so a
// test never hangs on one.
class DialogAnswerer {
 public:
  using Answer = std::function<void(wxDialog&)>;
  DialogAnswerer() {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
    timer_.Start(20);
  }
  ~DialogAnswerer() { timer_.Stop(); }
  void Then(Answer answer) { answers_.push_back(std::move(answer)); }
  // Presses the button with this id in the next dialog.
  void ThenClick(int id) {
    Then([id](wxDialog& d) {
      if (wxWindow* b = d.FindWindow(id))
        Click(b);
      else
        d.EndModal(id);
    });
  }
  bool Done() const { return answers_.empty(); }
  // Titles of the dialogs answered or closed, and their message when they had one.
  std::vector<std::string> Seen;
  int Unexpected = 0;

 private:
  void Poll() {
    wxDialog* d = TopModalDialog();
    if (!d || d == busy_) return;
    if (answers_.empty()) {
      if (d != waiting_) {
        waiting_ = d;
        since_ = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since_ > std::chrono::seconds(3)) {
        ++Unexpected;
        Seen.push_back(Describe(*d));
        waiting_ = nullptr;
        d->EndModal(wxID_CANCEL);
      }
      return;
    }
    Answer a = std::move(answers_.front());
    answers_.pop_front();
    Seen.push_back(Describe(*d));
    busy_ = d;
    a(*d);
    busy_ = nullptr;
  }
  static std::string Describe(wxDialog& d) {
    std::string s = d.GetTitle().utf8_string();
    wxString message;
    if (auto* m = dynamic_cast<wxMessageDialogBase*>(&d)) message = m->GetMessage();
    if (!message.empty()) s += ": " + message.utf8_string();
    return s;
  }

  wxTimer timer_;
  std::deque<Answer> answers_;
  wxDialog* busy_ = nullptr;
  wxDialog* waiting_ = nullptr;
  std::chrono::steady_clock::time_point since_;
};

}  // namespace tx::test
