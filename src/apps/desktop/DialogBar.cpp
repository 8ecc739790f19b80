/*
 * Builds the bar's controls at fixed places given in dialog units, then hands them to a size box
 * that widens the address box, progress gauge and status line with the window. Each command button
 * gets a free window id and passes its click to the parent as a menu command, and is recorded by
 * command number so Button can find it later. The setters change the controls in place.
 * ShowProgress scales a 32-bit range into the gauge's int range and shows the gauge the first time
 * it is called; HideProgress hides it again.
 */
#include "apps/desktop/DialogBar.h"

#include <wx/artprov.h>

#include "apps/desktop/Ids.h"
#include "apps/desktop/SizeBox.h"
#include "apps/desktop/WxText.h"
#include "dialogs/BrowserState.h"

namespace tx::wxui {

namespace {

// The controls listed here stretch in width as the bar grows.
const std::vector<StretchPair> kBarStretch = {
    {IdAddress, StretchFlags::StretchX},
    {IdProgress, StretchFlags::StretchX},
    {IdStatusLine, StretchFlags::StretchX},
};

// The bar's design size and its controls' places, in dialog units.
constexpr int kBarWidth = 494, kBarHeight = 62;

}  // namespace

CTBDialogBar::CTBDialogBar(wxWindow* parent, CProfile* profile) : wxPanel(parent, IdDialogBar) {
  // du turns a rectangle in dialog units into pixels, so the layout follows the dialog's font.
  auto du = [this](int x, int y, int w, int h) {
    return wxRect(ConvertDialogToPixels(wxPoint(x, y)), ConvertDialogToPixels(wxSize(w, h)));
  };
  // The design size is also the minimum, so the bar never shrinks below its layout.
  SetSize(du(0, 0, kBarWidth, kBarHeight).GetSize());
  SetMinSize(GetSize());

  struct Browse {
    int id, x;
    const char* label;
    wxArtID art;
  } browse[] = {
      {IdBack, 6, "Back", wxART_GO_BACK},
      {IdForward, 66, "Forward", wxART_GO_FORWARD},
      {IdStop, 126, "Stop", wxART_STOP},
      {IdRefresh, 186, "Refresh", wxART_REFRESH},
  };
  for (const Browse& b : browse) {
    const wxRect r = du(b.x, 4, 50, 14);
    auto* button = AddCommandButton(b.id, b.label, r);
    // Without the image the button keeps its text alone.
    const wxBitmap image = wxArtProvider::GetBitmap(b.art, wxART_BUTTON);
    if (image.IsOk()) button->SetBitmap(image);
    // All four browse buttons start disabled.
    button->Disable();
  }
  wxRect r = du(246, 4, 240, 14);
  address_ = new wxTextCtrl(this, IdAddress, wxEmptyString, r.GetPosition(), r.GetSize(), wxTE_READONLY);
  r = du(6, 24, 66, 14);
  postGames_ = AddCommandButton(IdPostGames, "Post Games (F4)", r);
  // As the default button, it is pressed by Enter.
  postGames_->SetDefault();
  r = du(84, 27, 402, 8);
  // wxST_NO_AUTORESIZE keeps the label at its laid-out width, so a long text ends in an ellipsis
  // instead of resizing the control.
  status_ = new wxStaticText(this, IdStatusLine, wxEmptyString, r.GetPosition(), r.GetSize(),
                             wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  wxFont bold = status_->GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  status_->SetFont(bold);
  // The run's own Cancel, beside its progress: shown while an operation is busy.
  cancel_ = AddCommandButton(IdCancel, "Cancel", du(6, 42, 56, 14));
  cancel_->Hide();
  r = du(66, 42, 420, 14);
  progress_ = new wxGauge(this, IdProgress, 100, r.GetPosition(), r.GetSize());
  progress_->Hide();

  // Created last, once every control named in kBarStretch exists.
  sizeBox_ = std::make_unique<CSizeBox>(this, kBarStretch, profile, DialogBarPlacementKey, false);
}

CTBDialogBar::~CTBDialogBar() = default;

wxButton* CTBDialogBar::AddCommandButton(int commandId, const char* label, const wxRect& r) {
  // Command numbers are beyond the range of window ids: a click is passed on as the command.
  auto* button = new wxButton(this, wxID_ANY, label, r.GetPosition(), r.GetSize());
  // The click becomes a wxEVT_MENU event with the command's id, handled by the parent as if the
  // menu item had been chosen.
  button->Bind(wxEVT_BUTTON, [this, commandId](wxCommandEvent&) {
    wxCommandEvent command(wxEVT_MENU, WxId(commandId));
    command.SetEventObject(this);
    GetParent()->GetEventHandler()->ProcessEvent(command);
  });
  // A second button for the same command replaces the first in the map.
  buttons_[commandId] = button;
  return button;
}

wxButton* CTBDialogBar::Button(int commandId) const {
  auto it = buttons_.find(commandId);
  return it == buttons_.end() ? nullptr : it->second;
}

void CTBDialogBar::SetStatusLine(const std::string& text) {
  status_->SetLabelText(Wx(text));  // no mnemonics: texts may hold "&"
  // Update repaints at once, so the text shows during long work without waiting for the event
  // loop.
  status_->Update();
}

std::string CTBDialogBar::StatusLine() const { return Utf8(status_->GetLabelText()); }

void CTBDialogBar::SetAddress(const std::string& text) { address_->ChangeValue(Wx(text)); }

std::string CTBDialogBar::Address() const { return Utf8(address_->GetValue()); }

void CTBDialogBar::ShowProgress(uint32_t upper, uint32_t pos) {
  // The gauge counts in int; large ranges are scaled down to keep the ratio.
  while (upper > 0x7FFFFFFFu) {
    upper >>= 1;
    pos >>= 1;
  }
  // A zero range becomes 1 so that SetRange gets a valid size.
  if (upper == 0) upper = 1;
  progress_->SetRange(int(upper));
  // A position past the range is clamped, and the gauge shows full.
  progress_->SetValue(int(std::min(pos, upper)));
  if (!progress_->IsShown()) progress_->Show();
}

void CTBDialogBar::HideProgress() {
  if (progress_->IsShown()) progress_->Hide();
}

bool CTBDialogBar::ProgressShown() const { return progress_->IsShown(); }

void CTBDialogBar::SetPostGamesLabel(const std::string& label) {
  // The label is set only when it differs, which avoids a needless relabel on every call.
  if (Utf8(postGames_->GetLabel()) != label) postGames_->SetLabel(Wx(label));
}

}  // namespace tx::wxui
