#pragma once
// The user's guide on screen: a window with its own browser view, opened at the section for
// the dialog whose Help was pressed.
#include <wx/dialog.h>

#include <string>

#include "dialogs/Guide.h"

class wxWebView;

namespace tx::wxui {

// The guide's address at a section (empty: the top); empty when the guide is not found.
std::string GuideUrl(const std::string& section);

class CHelpDlg : public wxDialog {
 public:
  static constexpr const char* Title = "Tabulonix Help";
  CHelpDlg(wxWindow* parent, const std::string& url);
  wxWebView* WebView() const { return web_; }

 private:
  wxWebView* web_ = nullptr;
};

// Shows the guide at section over parent (modal, so it works from any dialog); when the guide
// is missing, says where it was looked for and shows fallback (when given) instead.
void ShowHelp(wxWindow* parent, const std::string& section, const std::string& fallback = {});

}  // namespace tx::wxui
