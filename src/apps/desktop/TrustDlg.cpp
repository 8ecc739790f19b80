/*
 * Builds the modal prompt that asks whether to trust a server's fingerprint: a warning icon, a
 * bold heading, advice, a label and value grid of details, the fingerprint in boxes sized to their
 * text, the question, and Help, Trust and Do Not Trust buttons. When words.Changed is set the
 * caption turns into a warning and the fingerprint trusted before appears above the new one. Trust
 * ends the modal loop with wxID_YES; Do Not Trust and Escape end it with wxID_NO. Do Not Trust is
 * the default button and gets the focus, so Enter declines.
 */
#include "apps/desktop/TrustDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "apps/desktop/HelpWindow.h"
#include "apps/desktop/ProgramIcon.h"
#include "apps/desktop/WxText.h"
#include "apps/desktop/WxUi.h"

namespace tx::wxui {

namespace {

// A read-only box sized to its lines, in a fixed-pitch font: a fingerprint is compared
// character by character and may be copied.
wxTextCtrl* FingerprintBox(wxWindow* parent, int id, const std::string& fingerprint) {
  const std::string text = FingerprintLines(fingerprint);
  auto* box = new wxTextCtrl(parent, id, Wx(text), wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxTE_NO_VSCROLL);
  box->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
  int lines = 1;
  size_t longest = 0, start = 0;
  // The scan runs to i == size so a last line without a newline is measured; "ab\ncde" gives 2
  // lines, the longest 3 characters, and a trailing newline adds an empty line.
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\n') {
      longest = std::max(longest, i - start);
      start = i + 1;
      if (i < text.size()) ++lines;
    }
  const wxSize ch = box->GetTextExtent("0");
  // Every character of the fixed-pitch font is as wide as "0"; the box holds the longest line plus
  // two characters, so a 3-character line gets 5 widths.
  box->SetInitialSize(box->GetSizeFromTextSize(ch.x * int(longest + 2), ch.y * lines));
  return box;
}

}  // namespace

CTrustDlg::CTrustDlg(wxWindow* parent, const TrustWords& words)
    : wxDialog(parent, wxID_ANY, words.Changed ? "Tabulonix - Warning" : "Tabulonix - Check the server") {
  // The wrap width is given in device-independent pixels and scaled to the screen.
  const int width = FromDIP(MessageTextWidth);
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  body->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)), 0, wxALL,
            12);
  auto* right = new wxBoxSizer(wxVERTICAL);
  auto* heading = new wxStaticText(this, IdHeading, Wx(words.Heading));
  heading->SetFont(heading->GetFont().Bold());
  heading->Wrap(width);
  right->Add(heading, 0, wxBOTTOM, 8);
  auto* advice = new wxStaticText(this, IdAdvice, Wx(words.Advice));
  advice->Wrap(width);
  right->Add(advice, 0, wxBOTTOM, 10);

  // Two columns, with gaps of 4 between rows and 8 between label and value.
  auto* grid = new wxFlexGridSizer(2, 4, 8);
  for (const auto& [label, value] : words.Details) {
    grid->Add(new wxStaticText(this, wxID_ANY, Wx(label)), 0);
    auto* v = new wxStaticText(this, wxID_ANY, Wx(value));
    // A value wraps 120 DIP narrower than the text above, leaving room for its label column.
    v->Wrap(width - FromDIP(120));
    grid->Add(v, 0);
  }
  right->Add(grid, 0, wxBOTTOM, 10);
  // Old above new, each under its own label, so the two are compared line by line.
  if (words.Changed) {
    right->Add(new wxStaticText(this, wxID_ANY, "Fingerprint trusted before:"), 0, wxBOTTOM, 3);
    right->Add(FingerprintBox(this, IdPrevious, words.PreviousFingerprint), 0, wxBOTTOM, 8);
    right->Add(new wxStaticText(this, wxID_ANY, Wx(words.NewFingerprintLabel)), 0, wxBOTTOM, 3);
  } else {
    right->Add(new wxStaticText(this, wxID_ANY, Wx(words.FingerprintLabel)), 0, wxBOTTOM, 3);
  }
  right->Add(FingerprintBox(this, IdFingerprint, words.Fingerprint), 0, wxBOTTOM, 10);
  auto* question = new wxStaticText(this, wxID_ANY, Wx(words.Question));
  question->Wrap(width);
  right->Add(question, 0);
  // The icon keeps its own margin, so the text column gets none on its left.
  body->Add(right, 1, wxTOP | wxRIGHT | wxBOTTOM, 12);
  top->Add(body, 1, wxEXPAND);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxButton(this, wxID_HELP, "Help"), 0);
  // The spacer keeps Help on the left and pushes the two answers to the right.
  row->AddStretchSpacer();
  auto* yes = new wxButton(this, wxID_YES, "&Trust");
  auto* no = new wxButton(this, wxID_NO, "&Do Not Trust");
  row->Add(yes, 0, wxLEFT, 6);
  row->Add(no, 0, wxLEFT, 6);
  top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  SetSizerAndFit(top);
  SetProgramIcon(this);
  SetEscapeId(wxID_NO);
  SetAffirmativeId(wxID_YES);
  // Declining is the default, matching the Escape id.
  no->SetDefault();
  CentreOnParent();

  // Explicit handlers end the modal loop with each button's id.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_YES); }, wxID_YES);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_NO); }, wxID_NO);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { ShowHelp(this, guide::SecureTransfer); }, wxID_HELP);
  // The default button takes the focus once the dialog is up: Enter presses the focused one.
  Bind(wxEVT_INIT_DIALOG, [this, no](wxInitDialogEvent& e) {
    e.Skip();
    // Deferred until after the dialog's own initial focus handling, which would otherwise move the
    // focus away again.
    CallAfter([no] { no->SetFocus(); });
  });
}

}  // namespace tx::wxui
