/*
 * Builds the Test Setup dialog: a read-only text area and a Close button that stays disabled until
 * the run ends. The constructor defers Run through CallAfter, so the dialog is on screen first.
 * Run hands the runner a callback that formats each step and appends it to the text. Until done_
 * is set, closing is vetoed and Escape does nothing.
 */
#include "apps/desktop/SetupTestDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "apps/desktop/ProgramIcon.h"
#include "apps/desktop/WxText.h"

namespace tx::wxui {

CSetupTestDlg::CSetupTestDlg(wxWindow* parent, Runner run)
    : wxDialog(parent, wxID_ANY, "Test Setup", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      run_(std::move(run)) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY,
                            "Each step tries the setup as a posting would. Nothing is uploaded, removed or saved."),
           0, wxALL, 10);
  text_ = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, FromDIP(wxSize(620, 300)),
                         wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
  top->Add(text_, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  close_ = new wxButton(this, wxID_CANCEL, "Close");
  close_->Disable();
  top->Add(close_, 0, wxALIGN_RIGHT | wxALL, 10);
  SetSizerAndFit(top);
  SetProgramIcon(this);
  SetMinSize(GetSize());
  // Not closed while a step runs: the steps use the dialog's text.
  SetEscapeId(wxID_NONE);
  // Only a close that can be vetoed is refused, so a forced close still goes through mid-run.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (!done_ && e.CanVeto()) {
      e.Veto();
      return;
    }
    e.Skip();
  });
  CentreOnParent();
  // The steps run once the dialog is up, so each shows as it ends.
  CallAfter([this] { Run(); });
}

std::string CSetupTestDlg::Text() const { return Utf8(text_->GetValue()); }

void CSetupTestDlg::Run() {
  text_->AppendText("Testing...\n");
  const bool ok = run_([this](const SetupTestStep& step) {
    std::string block = step.Name + ": " + OutcomeText(step.Result) + "\n";
    if (!step.Detail.empty()) {
      std::string detail;
      // Indents continuation lines: "a\nb" becomes "    a\n    b".
      for (char c : step.Detail) detail += c == '\n' ? std::string("\n    ") : std::string(1, c);
      block += "    " + detail + "\n";
    }
    if (!step.Fix.empty()) block += "    " + step.Fix + "\n";
    text_->AppendText(Wx(block + "\n"));
    // Repaints now, because the runner keeps control until every step ends.
    Update();
  });
  text_->AppendText(ok ? "Every step passed. Nothing was uploaded."
                       : "A step failed (see above). Nothing was uploaded.");
  // Scrolls back so the first step is in view.
  text_->ShowPosition(0);
  done_ = true;
  // Escape works again only now, matching the close veto.
  SetEscapeId(wxID_CANCEL);
  close_->Enable();
  close_->SetDefault();
  close_->SetFocus();
}

}  // namespace tx::wxui
