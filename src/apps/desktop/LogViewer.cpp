#include "apps/desktop/LogViewer.h"

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/weakref.h>

#include <fmt/printf.h>
#include <mutex>

#include "apps/desktop/TextDialog.h"
#include "dialogs/BrowserState.h"
#include "log/Logfile.h"
#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/Utf8Path.h"
#include "status/Ui.h"

namespace tx::wxui {

// The viewer as the logfile's writers see it: entries from any thread reach the window on the
// user-interface thread, and none after the window has gone.
struct CLogViewer::Link {
  std::mutex Mutex;
  CTextDialog* Window = nullptr;

  void Append(const std::string& entry) {
    std::lock_guard lock(Mutex);
    if (Window) Window->AppendText(SanitizeUtf8(entry));
  }
};

CLogViewer::CLogViewer(CLogfile& log, CProfile* profile, IUi& ui)
    : log_(log), profile_(profile), ui_(ui), link_(std::make_shared<Link>()) {}

CLogViewer::~CLogViewer() {
  log_.SetViewer({});
  std::lock_guard lock(link_->Mutex);
  link_->Window = nullptr;
}

void CLogViewer::View(wxWindow* parent) {
  if (CTextDialog* w = Window()) {
    w->ScrollToEnd();
    w->Show();
    w->Raise();
    return;
  }
  std::string bytes;
  if (const uint32_t rc = log_.ReadContent(bytes)) {
    ui_.MessageBox(fmt::sprintf("%s\r\n%s", Utf8FromPath(log_.GetPath()), GetErrorText(rc)), MbIcon::Error,
                   MbButtons::Ok, 0);
    return;
  }
  CTextDialog::Options o;
  o.Text = SanitizeUtf8(bytes);
  o.Title = Utf8FromPath(log_.GetPath());
  o.PlacementKey = ViewLogfilePlacementKey;
  o.FixedFont = true;
  auto* window = new CTextDialog(parent, profile_, o);
  // The window goes with its parent at the end of the program; the link forgets it then.
  window->Bind(wxEVT_DESTROY, [link = link_, window](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == window) {
      std::lock_guard lock(link->Mutex);
      link->Window = nullptr;
    }
    e.Skip();
  });
  {
    std::lock_guard lock(link_->Mutex);
    link_->Window = window;
  }
  log_.SetViewer([link = link_](const std::string& entry) {
    if (wxIsMainThread())
      link->Append(entry);
    else if (wxTheApp)
      wxTheApp->CallAfter([link, entry] { link->Append(entry); });
  });
  window->Show();
}

CTextDialog* CLogViewer::Window() const {
  std::lock_guard lock(link_->Mutex);
  return link_->Window;
}

}  // namespace tx::wxui
