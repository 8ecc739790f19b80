/*
 * Builds the modal question shown when a game file's wireless scoring database cannot be read, and
 * keeps its controls in step with a CWirelessDialogModel that holds the message, the path and the
 * do-not-show flag. The constructor lays out the icon, the message, the editable path with Browse,
 * the check box and the button row, then fills them through ShowModel before fitting the window.
 * Browse and the check box change the model and read it back into the controls. Try Again hands
 * the typed path to the model and ends with IdTryAgain; Omit Data and Escape end with IdOmitData.
 */
#include "apps/desktop/WirelessDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
// The generic dialog needs the message dialog's declarations first.
#include <wx/generic/msgdlgg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "apps/desktop/HelpWindow.h"
#include "apps/desktop/ProgramIcon.h"
#include "apps/desktop/WxText.h"
#include "scorefile/WirelessDialog.h"

namespace tx::wxui {

namespace {

constexpr const char* kHelpText =
    "BridgeWebs receives the wireless scoring database (.bws) together with the game file, "
    "so that it can show the traveller of every board.\n\n"
    "Browse... finds the database if it is somewhere else.\n"
    "Try Again reads the database from the path shown (you may edit it).\n"
    "Omit Data posts the game file without the database.\n"
    "Do Not Show This Message Again stops this question; Setup, FTP page, \"Alert if BWS file not "
    "found\" turns it on again.";

}  // namespace

CWirelessDialog::CWirelessDialog(wxWindow* parent, CWirelessDialogModel& model, IUi& ui)
    : wxDialog(parent, wxID_ANY, "Tabulonix", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(model),
      ui_(ui) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  // A missing file is a warning; any other failure an error.
  body->Add(
      new wxStaticBitmap(this, IdIcon,
                         wxArtProvider::GetBitmap(model.IsWarning() ? wxART_WARNING : wxART_ERROR, wxART_MESSAGE_BOX)),
      0, wxALL, 12);
  // The right column holds the message, the path row and the check box, and takes the spare width
  // (proportion 1).
  auto* right = new wxBoxSizer(wxVERTICAL);
  // Starts empty: ShowModel sets and wraps the text once the other controls exist.
  text_ = new wxStaticText(this, IdText, wxString());
  right->Add(text_, 0, wxEXPAND | wxBOTTOM, 10);
  auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
  // 380 pixels is only the starting width; proportion 1 in its row lets the box grow when the
  // resizable dialog is widened.
  path_ = new wxTextCtrl(this, IdPath, wxString(), wxDefaultPosition, wxSize(380, -1));
  pathRow->Add(path_, 1, wxALIGN_CENTER_VERTICAL);
  pathRow->Add(new wxButton(this, IdBrowse, "Browse..."), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 6);
  right->Add(pathRow, 0, wxEXPAND | wxBOTTOM, 10);
  doNotShow_ = new wxCheckBox(this, IdDoNotShow, "Do Not Show This Message Again");
  right->Add(doNotShow_, 0);
  body->Add(right, 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 12);
  top->Add(body, 1, wxEXPAND);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer();
  auto* tryAgain = new wxButton(this, IdTryAgain, "Try Again");
  row->Add(tryAgain, 0, wxLEFT, 6);
  row->Add(new wxButton(this, IdOmitData, "Omit Data"), 0, wxLEFT, 6);
  row->Add(new wxButton(this, IdHelp, "Help"), 0, wxLEFT, 6);
  top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);

  // Must come before SetSizerAndFit so the fitted size includes the wrapped message; GetSizer() is
  // still null here, so ShowModel skips its Layout.
  ShowModel();
  SetSizerAndFit(top);
  SetProgramIcon(this);
  // The fitted size becomes the minimum, so the dialog can grow but never shrinks below its
  // contents.
  SetMinSize(GetSize());
  SetEscapeId(IdOmitData);
  tryAgain->SetDefault();
  tryAgain->SetFocus();
  CentreOnParent();

  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // Only when Browse returns true are the controls refilled, so a chosen file replaces
        // whatever was typed in the path box.
        if (model_.Browse(ui_)) ShowModel();
      },
      IdBrowse);
  Bind(
      wxEVT_CHECKBOX,
      [this](wxCommandEvent&) {
        model_.ClickDoNotShow();
        // The box shows the flag the model holds after the click, not the state the click itself
        // produced.
        doNotShow_->SetValue(model_.DoNotShow);
      },
      IdDoNotShow);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // The typed path goes to the model before the dialog ends, so an edit made without Browse
        // still counts.
        model_.TryAgain(Utf8(path_->GetValue()));
        EndModal(IdTryAgain);
      },
      IdTryAgain);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(IdOmitData); }, IdOmitData);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { ShowHelp(this, guide::Wireless, kHelpText); }, IdHelp);
}

void CWirelessDialog::ShowModel() {
  text_->SetLabel(Wx(model_.Message));
  // 240 dialog units become pixels in the dialog's font; Wrap acts on the label just set, so it
  // must follow SetLabel.
  text_->Wrap(ConvertDialogToPixels(wxSize(240, 0)).x);
  path_->ChangeValue(Wx(model_.Path));
  doNotShow_->SetValue(model_.DoNotShow);
  if (GetSizer()) Layout();
}

int CWirelessDialog::ShowModal() {
  wxBell();
  return wxDialog::ShowModal();
}

}  // namespace tx::wxui
