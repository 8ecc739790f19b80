#include "apps/desktop/BrowserView.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "apps/desktop/TextDialog.h"
#include "apps/desktop/WxText.h"

namespace tx::wxui {

std::string ToBrowserUrl(const std::string& urlOrPath) {
  if (urlOrPath.find("://") != std::string::npos || urlOrPath.rfind("about:", 0) == 0) return urlOrPath;
  return Utf8(wxFileName::FileNameToURL(wxFileName(Wx(urlOrPath))));
}

CTabulonixView::CTabulonixView(wxWindow* parent, CProfile* profile, std::function<void(const std::string&)> onAddress,
                               std::function<void()> onStateChanged)
    : wxPanel(parent, wxID_ANY),
      profile_(profile),
      onAddress_(std::move(onAddress)),
      onStateChanged_(std::move(onStateChanged)) {
  // The view stays empty until the program navigates.
  web_ = wxWebView::New(this, wxID_ANY, "about:blank");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(web_, 1, wxEXPAND);
  SetSizer(sizer);
  web_->EnableContextMenu(true);
  Bind(wxEVT_WEBVIEW_NAVIGATING, &CTabulonixView::OnNavigating, this, web_->GetId());
  Bind(wxEVT_WEBVIEW_NAVIGATED, &CTabulonixView::OnNavigated, this, web_->GetId());
  Bind(wxEVT_WEBVIEW_LOADED, &CTabulonixView::OnLoaded, this, web_->GetId());
  Bind(wxEVT_WEBVIEW_ERROR, &CTabulonixView::OnError, this, web_->GetId());
}

CTabulonixView::~CTabulonixView() {
  // The browser reports its last page changes while it is being destroyed, after this view.
  Unbind(wxEVT_WEBVIEW_NAVIGATING, &CTabulonixView::OnNavigating, this, web_->GetId());
  Unbind(wxEVT_WEBVIEW_NAVIGATED, &CTabulonixView::OnNavigated, this, web_->GetId());
  Unbind(wxEVT_WEBVIEW_LOADED, &CTabulonixView::OnLoaded, this, web_->GetId());
  Unbind(wxEVT_WEBVIEW_ERROR, &CTabulonixView::OnError, this, web_->GetId());
}

void CTabulonixView::Navigate(const std::string& urlOrPath) {
  // Posted pages change under the same address, so nothing may come from the cache: the load
  // is followed by a reload that bypasses it when the address is the one shown.
  const std::string url = ToBrowserUrl(urlOrPath);
  if (url == CurrentUrl() && state_.PageLoaded)
    web_->Reload(wxWEBVIEW_RELOAD_NO_CACHE);
  else
    web_->LoadURL(Wx(url));
}

void CTabulonixView::GoBack() {
  if (web_->CanGoBack()) web_->GoBack();
}

void CTabulonixView::GoForward() {
  if (web_->CanGoForward()) web_->GoForward();
}

void CTabulonixView::Stop() { web_->Stop(); }

void CTabulonixView::Reload(bool noCache) {
  web_->Reload(noCache ? wxWEBVIEW_RELOAD_NO_CACHE : wxWEBVIEW_RELOAD_DEFAULT);
}

void CTabulonixView::ViewSource() {
  if (!source_) {
    CTextDialog::Options o;
    o.Title = ViewSourceTitle;
    o.PlacementKey = ViewSourcePlacementKey;
    o.FixedFont = true;
    source_ = new CTextDialog(wxGetTopLevelParent(this), profile_, o);
  }
  source_->SetText(TrimPageSource(Utf8(web_->GetPageSource())));
  source_->Show();
  source_->Raise();
}

std::string CTabulonixView::CurrentUrl() const { return Utf8(web_->GetCurrentURL()); }

void CTabulonixView::UpdateHistoryFlags() {
  // The blank start page is not a page of the program's: going back to it is not offered.
  bool back = false;
  if (web_->CanGoBack())
    for (const auto& item : web_->GetBackwardHistory())
      if (item && item->GetUrl() != "about:blank") back = true;
  state_.CanGoBack = back;
  state_.CanGoForward = web_->CanGoForward();
  if (onStateChanged_) onStateChanged_();
}

void CTabulonixView::ShowLocalPage(const std::string& html) { web_->SetPage(Wx(html), "about:blank"); }

void CTabulonixView::OnNavigating(wxWebViewEvent& e) {
  const std::string url = Utf8(e.GetURL());
  if (url.rfind("tabulonix:", 0) == 0) {
    e.Veto();
    // After the browser's own event: the command may show a modal dialog.
    if (OnProgramLink) CallAfter([this, url] { OnProgramLink(url); });
    return;
  }
  // The start page is not a download of the program's.
  if (e.GetURL() != "about:blank" || state_.PageLoaded) state_.DownloadBegin();
  UpdateHistoryFlags();
  e.Skip();
}

void CTabulonixView::OnNavigated(wxWebViewEvent& e) {
  if (onAddress_ && (e.GetURL() != "about:blank" || state_.PageLoaded)) onAddress_(Utf8(e.GetURL()));
  UpdateHistoryFlags();
  e.Skip();
}

void CTabulonixView::OnLoaded(wxWebViewEvent& e) {
  if (state_.Downloading) state_.DownloadComplete();
  UpdateHistoryFlags();
  e.Skip();
}

void CTabulonixView::OnError(wxWebViewEvent& e) {
  // A failed or stopped load ends the download; the browser shows its own error page.
  state_.Downloading = false;
  lastLoadError_ = Utf8(e.GetURL()) + ": " + Utf8(e.GetString());
  UpdateHistoryFlags();
  e.Skip();
}

}  // namespace tx::wxui
