#pragma once
// Setup's Test: runs the setup test on the values being edited and shows each step as it ends,
// what it found, and for a failure the field to fix. Nothing is uploaded or saved.
#include <wx/dialog.h>

#include <functional>
#include <string>

#include "application/SetupTest.h"

class wxTextCtrl;
class wxButton;

namespace tx::wxui {

class CSetupTestDlg : public wxDialog {
 public:
  // run: the test, which calls its argument once per step; true when every step passed.
  using Runner = std::function<bool(const std::function<void(const SetupTestStep&)>&)>;
  CSetupTestDlg(wxWindow* parent, Runner run);

  // The steps' text as shown (for tests).
  std::string Text() const;
  bool Done() const { return done_; }

 private:
  void Run();

  Runner run_;
  wxTextCtrl* text_ = nullptr;
  wxButton* close_ = nullptr;
  bool done_ = false;
};

}  // namespace tx::wxui
