/*
 * Lays out a window's child controls through a CStretchLayout built from their rectangles at
 * construction time, resizing them on every size event, and loads or stores a top-level window's
 * rectangle in a profile section. The constructor records each table entry, fixes the minimum
 * client size, binds OnSize and then restores the saved rectangle. Restore raises restoring_ while
 * the loaded rectangle is applied, so a Save triggered by that move or resize writes nothing.
 * Monitors supplies the displays and work areas that LoadWindowRect receives.
 */
#include "ui/wx/SizeBox.h"

#include <wx/display.h>
#include <wx/toplevel.h>

#include "platform/Profile.h"
#include "ui/wx/WxText.h"

namespace tx::wxui {

std::vector<CMonitor> Monitors() {
  std::vector<CMonitor> out;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    wxDisplay d(i);
    out.push_back({ToRect(d.GetGeometry()), ToRect(d.GetClientArea())});
  }
  return out;
}

CSizeBox::CSizeBox(wxWindow* window, const std::vector<StretchPair>& table, CProfile* profile,
                   std::string section, bool grip)
    : window_(window), profile_(profile), section_(std::move(section)), grip_(grip) {
  const wxSize client = window_->GetClientSize();
  layout_ = CStretchLayout({0, 0, client.x, client.y});
  for (const StretchPair& p : table) {
    wxWindow* child = window_->FindWindow(p.ControlId);
    // Only direct children are placed. A missing or deeper control is added as absent, so the
    // layout still holds one entry per table row.
    if (child && child->GetParent() == window_)
      layout_.Add(p.ControlId, p.Flags, ToRect(child->GetRect()));
    else
      layout_.Add(p.ControlId, p.Flags, std::nullopt);
  }
  min_ = layout_.MinimumClientSize();
  window_->SetMinClientSize(wxSize(min_.Width, min_.Height));
  window_->Bind(wxEVT_SIZE, &CSizeBox::OnSize, this);
  Restore();
}

// Unbinding stops the window from calling OnSize on a box that no longer exists.
CSizeBox::~CSizeBox() { window_->Unbind(wxEVT_SIZE, &CSizeBox::OnSize, this); }

void CSizeBox::OnSize(wxSizeEvent& e) {
  const wxSize client = window_->GetClientSize();
  Apply(client.x, client.y);
  // Skip lets other size handlers of the window run as well.
  e.Skip();
}

void CSizeBox::Apply(int w, int h) {
  layout_.Layout(w, h);
  for (const CStretchEntry& entry : layout_.Entries()) {
    if (!entry.Exists) continue;
    if (wxWindow* child = window_->FindWindow(entry.ControlId)) child->SetSize(ToWx(entry.LayoutRect));
  }
}

void CSizeBox::Restore() {
  if (!profile_ || section_.empty() || !window_->IsTopLevel()) return;
  ++restoring_;
  if (std::optional<CRect> r = LoadWindowRect(*profile_, section_, Monitors())) {
    if (grip_)
      window_->SetSize(ToWx(*r));
    else
      window_->Move(r->Left, r->Top);
  }
  --restoring_;
}

void CSizeBox::Save() {
  if (!profile_ || section_.empty() || restoring_ > 0 || !window_->IsTopLevel()) return;
  SaveWindowRect(*profile_, section_, ToRect(window_->GetScreenRect()));
}

}  // namespace tx::wxui
