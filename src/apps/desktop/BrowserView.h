#pragma once
// The browser view: a web view whose page state (back, forward, downloading, loaded) drives
// the browser commands, and whose reached address is sent to the address box through the
// status channel. View Source shows the page's HTML in a text viewer that is kept.
#include <wx/panel.h>
#include <wx/webview.h>

#include <functional>
#include <string>

#include "dialogs/BrowserState.h"

namespace tx {
class CProfile;
}

namespace tx::wxui {

class CTextDialog;

class CTabulonixView : public wxPanel {
 public:
  // onAddress: the reached address (the frame sends it as status code 3). onStateChanged: the
  // page state changed, refresh the commands.
  CTabulonixView(wxWindow* parent, CProfile* profile, std::function<void(const std::string&)> onAddress,
                 std::function<void()> onStateChanged);
  ~CTabulonixView() override;

  // A URL, a "file://" URL or a local path.
  void Navigate(const std::string& urlOrPath);
  void GoBack();
  void GoForward();
  void Stop();
  // noCache: reload bypassing every cache (Ctrl or Shift held).
  void Reload(bool noCache);
  void ViewSource();

  const CBrowserState& State() const { return state_; }
  bool IsEnabled(BrowserCommand command) const { return state_.IsEnabled(command); }
  std::string CurrentUrl() const;
  // The last load that failed or was stopped: its address and the browser's reason.
  const std::string& LastLoadError() const { return lastLoadError_; }
  wxWebView* WebView() const { return web_; }
  // Links of the program's own pages ("tabulonix:..."): not loaded, given to this instead.
  std::function<void(const std::string& link)> OnProgramLink;
  // Shows html as the empty view does (no address, nothing to go back to).
  void ShowLocalPage(const std::string& html);
  CTextDialog* SourceWindow() const { return source_; }

 private:
  void OnNavigating(wxWebViewEvent& e);
  void OnNavigated(wxWebViewEvent& e);
  void OnLoaded(wxWebViewEvent& e);
  void OnError(wxWebViewEvent& e);
  void UpdateHistoryFlags();

  wxWebView* web_ = nullptr;
  CProfile* profile_;
  CBrowserState state_;
  std::string lastLoadError_;
  CTextDialog* source_ = nullptr;
  std::function<void(const std::string&)> onAddress_;
  std::function<void()> onStateChanged_;
};

// A local path as a "file://" URL; URLs are returned as they are.
std::string ToBrowserUrl(const std::string& urlOrPath);

}  // namespace tx::wxui
