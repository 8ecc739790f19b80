#include "apps/desktop/TextDialog.h"

#include <wx/artprov.h>
#include <wx/font.h>

#include "apps/desktop/Ids.h"
#include "apps/desktop/ProgramIcon.h"
#include "apps/desktop/SizeBox.h"
#include "apps/desktop/WxText.h"
#include "dialogs/TextViewer.h"

namespace tx::wxui {

namespace {
// The edit box fills the dialog; the text follows the dialog's right and bottom edges.
const std::vector<StretchPair> kTextStretch = {{IdTextEdit, StretchFlags::StretchX | StretchFlags::StretchY}};
}  // namespace

CTextDialog::CTextDialog(wxWindow* parent, CProfile* profile, Options options)
    : wxDialog(parent, wxID_ANY, Wx(TextViewerCaption(options.Title)), wxDefaultPosition, wxSize(640, 480),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      key_(TextViewerPlacementKey(options.PlacementKey)),
      destroyOnClose_(options.DestroyOnClose) {
  const wxSize client = GetClientSize();
  edit_ = new wxTextCtrl(this, IdTextEdit, Wx(UniformLineEnds(options.Text)), wxPoint(0, 0), client,
                         wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
  if (options.FixedFont) edit_->SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New")));
  SetProgramIcon(this);
  sizeBox_ = std::make_unique<CSizeBox>(this, kTextStretch, profile, key_, true);
  Bind(wxEVT_CLOSE_WINDOW, &CTextDialog::OnClose, this);
  Bind(wxEVT_BUTTON, &CTextDialog::OnEscape, this, wxID_CANCEL);
  SetEscapeId(wxID_CANCEL);
  // There is no Cancel button for the dialog's own Escape handling to press; the key closes
  // this viewer and goes no further (not to a dialog below it).
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE && !e.HasAnyModifiers()) {
      Close();
      return;
    }
    e.Skip();
  });
  edit_->SetFocus();
  if (options.StartAtTop) {
    edit_->SetInsertionPoint(0);
    edit_->ShowPosition(0);
  } else {
    ScrollToEnd();
  }
}

CTextDialog::~CTextDialog() {
  if (sizeBox_) sizeBox_->Save();
}

void CTextDialog::AppendText(const std::string& text) {
  // Appended, not rewritten: a large logfile would otherwise be copied on every entry.
  edit_->AppendText(Wx(UniformLineEnds(text)));
  ScrollToEnd();
}

void CTextDialog::SetText(const std::string& text) {
  edit_->ChangeValue(Wx(UniformLineEnds(text)));
  ScrollToEnd();
}

void CTextDialog::ScrollToEnd() {
  const long end = edit_->GetLastPosition();
  edit_->SetSelection(end, end);
  edit_->SetInsertionPointEnd();
  edit_->ShowPosition(end);
}

std::string CTextDialog::GetText() const { return Utf8(edit_->GetValue()); }

void CTextDialog::OnClose(wxCloseEvent& e) {
  sizeBox_->Save();
  if (destroyOnClose_ || !e.CanVeto()) {
    e.Skip();
    Destroy();
    return;
  }
  Hide();
}

void CTextDialog::OnEscape(wxCommandEvent&) { Close(); }

}  // namespace tx::wxui
