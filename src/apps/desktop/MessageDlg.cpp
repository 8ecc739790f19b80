/*
 * Builds the question asked before a score file is posted: a warning icon and the wrapped message
 * above a band holding five buttons. Each button except Help ends the modal loop with its own
 * number from the header. Help opens the guide section with kHelpText and leaves the dialog open.
 * No is the default button and gets the focus when the dialog is shown, and Escape ends the dialog
 * with IdCancelRun.
 */
#include "apps/desktop/MessageDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
// The generic dialog needs the message dialog's declarations first.
#include <wx/generic/msgdlgg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "apps/desktop/HelpWindow.h"
#include "apps/desktop/WxText.h"

namespace tx::wxui {

namespace {

constexpr const char* kHelpText =
    "Tabulonix asks before it posts a score file that is more than four hours old or that was "
    "posted before.\n\n"
    "Yes posts this file.\n"
    "Yes to All posts this file and every later one of this run without asking again.\n"
    "No skips this file; the other files are still posted.\n"
    "Cancel stops the posting run.";

// Drops every carriage return, so "a\r\nb" becomes "a\nb" before the static text shows it.
std::string NativeLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

}  // namespace

CMessageDialog::CMessageDialog(wxWindow* parent, const std::string& message)
    : wxDialog(parent, wxID_ANY, "Tabulonix"), message_(message) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  body->Add(new wxStaticBitmap(this, IdIcon, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)), 0, wxALL, 12);
  // Dialog units scale with the dialog's font. Only the width is used, both as the wrap width and
  // as the text's minimum width.
  const wxSize textSize = ConvertDialogToPixels(wxSize(258, 114));
  auto* text = new wxStaticText(this, IdText, Wx(NativeLineEnds(message)));
  text->Wrap(textSize.x);
  text->SetMinSize(wxSize(textSize.x, -1));
  body->Add(text, 1, wxTOP | wxRIGHT | wxBOTTOM | wxEXPAND, 12);
  top->Add(body, 1, wxEXPAND);

  // The buttons sit on a band of the button colour, half an inch high at least.
  auto* band = new wxPanel(this);
  band->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  // GetDPI().y / 2 pixels is half an inch in height.
  band->SetMinSize(wxSize(-1, GetDPI().y / 2));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer();
  const struct {
    int id;
    const char* label;
  } buttons[] = {
      {IdYes, "&Yes"}, {IdYesToAll, "Yes to &All"}, {IdNo, "&No"}, {IdCancelRun, "Cancel"}, {IdHelp, "Help"}};
  for (const auto& b : buttons) {
    auto* button = new wxButton(band, b.id, b.label);
    row->Add(button, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 6);
    if (b.id == IdNo) no_ = button;
    if (b.id == IdHelp) {
      button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowHelp(this, guide::PostAnyway, kHelpText); });
    } else {
      // Each button's number is captured by value, so every lambda ends the dialog with its own
      // button's number.
      button->Bind(wxEVT_BUTTON, [this, id = b.id](wxCommandEvent&) { EndModal(id); });
    }
  }
  auto* bandSizer = new wxBoxSizer(wxVERTICAL);
  bandSizer->AddStretchSpacer();
  bandSizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
  bandSizer->AddStretchSpacer();
  band->SetSizer(bandSizer);
  top->Add(band, 0, wxEXPAND);
  // The dialog is sized to fit its sizers, so the wrapped text sets its height.
  SetSizerAndFit(top);
  SetEscapeId(IdCancelRun);
  no_->SetDefault();
  CentreOnParent();
}

int CMessageDialog::ShowModal() {
  // Focus on No: Enter answers No.
  no_->SetFocus();
  // The bell sounds as the question appears, before the modal loop starts.
  wxBell();
  return wxDialog::ShowModal();
}

}  // namespace tx::wxui
