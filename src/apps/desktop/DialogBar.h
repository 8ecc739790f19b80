#pragma once
// The bar above the browser view: Back, Forward, Stop, Refresh, the read-only address box,
// the default button "Post Games (F4)", the bold status line, and the Cancel button and
// progress bar (both hidden at start). The address box, status line and progress bar widen with the window.
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tx {
class CProfile;
}

namespace tx::wxui {

class CSizeBox;

class CTBDialogBar : public wxPanel {
 public:
  CTBDialogBar(wxWindow* parent, CProfile* profile);
  ~CTBDialogBar() override;

  void SetStatusLine(const std::string& text);
  std::string StatusLine() const;
  void SetAddress(const std::string& text);
  std::string Address() const;
  void ShowProgress(uint32_t upper, uint32_t pos);
  void HideProgress();
  bool ProgressShown() const;
  void SetPostGamesLabel(const std::string& label);

  wxButton* PostGamesButton() const { return postGames_; }
  // The button of a command (Back, Forward, Stop, Refresh, Post Games, Cancel); null for others.
  wxButton* Button(int commandId) const;
  wxGauge* Progress() const { return progress_; }

 private:
  wxButton* AddCommandButton(int commandId, const char* label, const wxRect& r);

  std::map<int, wxButton*> buttons_;
  wxButton* postGames_ = nullptr;
  wxButton* cancel_ = nullptr;
  wxTextCtrl* address_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxGauge* progress_ = nullptr;
  std::unique_ptr<CSizeBox> sizeBox_;
};

}  // namespace tx::wxui
