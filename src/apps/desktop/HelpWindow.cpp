/*
 * Finds the guide file, turns its path into a browser address with an optional section fragment,
 * and shows it in a modal dialog that holds a web view and a Close button. When the guide is
 * absent, ShowHelp shows a message box instead.
 */
#include "apps/desktop/HelpWindow.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
// The generic dialog needs the message dialog's declarations first.
#include <wx/generic/msgdlgg.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "apps/desktop/BrowserView.h"
#include "apps/desktop/ProgramIcon.h"
#include "apps/desktop/WxText.h"
#include "dialogs/Guide.h"

namespace tx::wxui {

std::string GuideUrl(const std::string& section) {
  const std::filesystem::path guide = FindGuide();
  // An empty path means the guide was not found; the empty address makes ShowHelp show its
  // message.
  if (guide.empty()) return {};
  std::string url = ToBrowserUrl(guide.string());
  // A section "x" appends "#x", so the page opens at that anchor.
  if (!section.empty()) url += "#" + section;
  return url;
}

CHelpDlg::CHelpDlg(wxWindow* parent, const std::string& url)
    : wxDialog(parent, wxID_ANY, Title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  web_ = wxWebView::New(this, wxID_ANY, Wx(url), wxDefaultPosition, FromDIP(wxSize(760, 560)));
  top->Add(web_, 1, wxEXPAND);
  auto* close = new wxButton(this, wxID_CANCEL, "Close");
  top->Add(close, 0, wxALIGN_RIGHT | wxALL, 8);
  // The dialog is sized around the view's 760 by 560 DIP size plus the button row.
  SetSizerAndFit(top);
  SetProgramIcon(this);
  SetEscapeId(wxID_CANCEL);
  // Escape closes the guide even while the page has the focus.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    // The char hook sees keys before the focused web view, which could otherwise keep Escape for
    // itself; other keys go on through Skip.
    if (e.GetKeyCode() == WXK_ESCAPE) {
      EndModal(wxID_CANCEL);
      return;
    }
    e.Skip();
  });
  CentreOnParent();
}

void ShowHelp(wxWindow* parent, const std::string& section, const std::string& fallback) {
  const std::string url = GuideUrl(section);
  if (url.empty()) {
    std::string text = std::string("The user's guide (") + kGuideFileName +
                       ") was not found in share/tabulonix/guide beside the program's folder.";
    // With a fallback, the fallback text comes first and the not-found note follows in
    // parentheses.
    if (!fallback.empty()) text = fallback + "\n\n(" + text + ")";
    wxGenericMessageDialog box(parent, Wx(text), "Tabulonix", wxOK | wxICON_INFORMATION);
    box.ShowModal();
    return;
  }
  CHelpDlg help(parent, url);
  help.ShowModal();
}

}  // namespace tx::wxui
