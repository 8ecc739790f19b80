#pragma once
// The question put before a single score file is posted: Yes, Yes to All, No (the default, so
// Enter skips the file), Cancel and Escape (the posting run stops).
#include <wx/dialog.h>

#include <string>

class wxButton;

namespace tx::wxui {

class CMessageDialog : public wxDialog {
 public:
  // Button numbers; the dialog ends with the number of the button pressed.
  enum : int { IdYes = 6, IdYesToAll = 1088, IdNo = 7, IdCancelRun = 2, IdHelp = 17670, IdIcon = 1125, IdText = 1066 };
  CMessageDialog(wxWindow* parent, const std::string& message);

  int ShowModal() override;
  wxButton* NoButton() const { return no_; }

 private:
  std::string message_;
  wxButton* no_ = nullptr;
};

}  // namespace tx::wxui
