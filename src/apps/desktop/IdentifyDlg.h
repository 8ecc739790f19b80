#pragma once
// Identify Score File: the user fills in what a score file does not say about itself. OK
// closes only after the values pass the model's checks, in their order, with the focus on the
// control that failed.
#include <wx/dialog.h>

#include <functional>
#include <optional>
#include <string>

#include "dialogs/IdentifyModel.h"

class wxTextCtrl;
class wxChoice;
class wxDatePickerCtrl;
class wxButton;

namespace tx {
class CProfile;
}

namespace tx::wxui {

class CTextDialog;

class CIdentifyDlg : public wxDialog {
 public:
  // fetch: the file's text when the values carry no contents (nothing when the fetch failed).
  using FetchText = std::function<std::optional<std::string>(const CIdentifyModel&)>;
  CIdentifyDlg(wxWindow* parent, CIdentifyValues& values, CProfile* profile, FetchText fetch);
  ~CIdentifyDlg() override;

  // Reads the controls into the values and checks them; false (after the message) keeps the
  // dialog open.
  bool TakeValues();
  CTextDialog* Viewer() const { return viewer_; }

 private:
  void OnOk(wxCommandEvent& e);
  void OnViewFile(wxCommandEvent& e);

  CIdentifyModel model_;
  CProfile* profile_;
  FetchText fetch_;
  wxTextCtrl* event_ = nullptr;
  wxDatePickerCtrl* date_ = nullptr;
  wxChoice* time_ = nullptr;
  wxTextCtrl* limit_ = nullptr;
  wxTextCtrl* section_ = nullptr;
  wxButton* viewFile_ = nullptr;
  CTextDialog* viewer_ = nullptr;
};

}  // namespace tx::wxui
