#pragma once
// The core's questions as wx message boxes and file dialogs. The dialogs of their own
// (Identify Score File and the like) come in later; until then the questions that need one
// are asked in a plain form that still lets the user answer.
#include <wx/window.h>

#include "status/Ui.h"

namespace tx::wxui {

class CWxUi : public IUi {
 public:
  // parent: the window the boxes belong to; null means the application's top window.
  explicit CWxUi(wxWindow* parent = nullptr) : parent_(parent) {}
  void SetParent(wxWindow* parent) { parent_ = parent; }

  MbAnswer MessageBox(const std::string& text, MbIcon icon, MbButtons buttons, int defaultButton) override;
  std::optional<std::string> AskSaveFileName(const SaveFileQuestion& question) override;
  FileDialogResult AskOpenFiles(const FileDialogRequest& request) override;
  PostAnywayAnswer AskPostAnyway(const std::string& message) override;
  WirelessAnswer WirelessDatabase(CWirelessDialogModel& model) override;
  ConfirmAnswer ConfirmPosting(CConfirmModel& model) override;

 private:
  wxWindow* Parent() const;
  wxWindow* parent_;
};

// "Text (*.txt)|*.txt|All|*.*||" in the wx form (no closing bars).
std::string WxFilter(const std::string& filter);

}  // namespace tx::wxui
