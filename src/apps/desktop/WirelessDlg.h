#pragma once
// Shown when the wireless scoring database of a game file cannot be read: the reason, the
// path (which the user may edit or browse for), Try Again, Omit Data, and a box that turns
// the question off for good.
#include <wx/dialog.h>

class wxTextCtrl;
class wxStaticText;
class wxCheckBox;

namespace tx {
class CWirelessDialogModel;
class IUi;
}  // namespace tx

namespace tx::wxui {

class CWirelessDialog : public wxDialog {
 public:
  enum : int {
    IdTryAgain = 1,
    IdOmitData = 2,
    IdText = 1001,
    IdBrowse = 1083,
    IdIcon = 1240,
    IdPath = 1301,
    IdDoNotShow = 1302,
    IdHelp = 17670,
  };
  // ui asks for the file on Browse....
  CWirelessDialog(wxWindow* parent, CWirelessDialogModel& model, IUi& ui);

  int ShowModal() override;

 private:
  // The controls' texts from the model's values.
  void ShowModel();

  CWirelessDialogModel& model_;
  IUi& ui_;
  wxStaticText* text_ = nullptr;
  wxTextCtrl* path_ = nullptr;
  wxCheckBox* doNotShow_ = nullptr;
};

}  // namespace tx::wxui
