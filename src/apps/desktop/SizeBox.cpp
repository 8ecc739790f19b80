/*
 * Lays a window's controls out by a stretch table and keeps a top-level window's placement, and
 * the columns of its list, in the profile. The constructor records each listed child's starting
 * rectangle, fixes the minimum client size the layout reports, binds the size handler and only
 * then restores, so every size event, including one the restore causes, moves the children.
 * Restore and Save share the restoring_ counter, and nothing is written while a saved state is
 * being applied. Columns go to the profile as a width and display position per column plus the
 * list's view type; an owner that supplies ownColumns restores its columns itself.
 */
#include "apps/desktop/SizeBox.h"

#include <wx/display.h>
#include <wx/listctrl.h>

#include <wx/toplevel.h>
#include <algorithm>

#include "apps/desktop/WxText.h"
#include "platform/Profile.h"

namespace tx::wxui {

std::vector<CMonitor> Monitors() {
  std::vector<CMonitor> out;
  // One entry per display: its whole geometry, then its client (work) area.
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    wxDisplay d(i);
    out.push_back({ToRect(d.GetGeometry()), ToRect(d.GetClientArea())});
  }
  return out;
}

wxListCtrl* FindListControl(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* list = dynamic_cast<wxListCtrl*>(child)) return list;
    // The search is depth-first; a top-level child such as an owned dialog is skipped, so its
    // lists are not taken for this window's.
    if (child->IsTopLevel()) continue;
    if (wxListCtrl* list = FindListControl(child)) return list;
  }
  return nullptr;
}

namespace {

constexpr long kViewStyles = wxLC_ICON | wxLC_SMALL_ICON | wxLC_LIST | wxLC_REPORT;

// A style with several view bits set resolves to the first match in this order; with none set the
// view is Icon.
ListViewType ViewOf(const wxListCtrl& list) {
  const long style = list.GetWindowStyleFlag();
  if (style & wxLC_REPORT) return ListViewType::Report;
  if (style & wxLC_SMALL_ICON) return ListViewType::SmallIcon;
  if (style & wxLC_LIST) return ListViewType::List;
  return ListViewType::Icon;
}

// Only the low two bits of the stored number pick the view, so any integer read from the profile
// maps to one of the four cases (a stored 6 is read as 2).
long StyleOf(int type) {
  switch (ListViewType(type & 3)) {
    case ListViewType::Icon: return wxLC_ICON;
    case ListViewType::Report: return wxLC_REPORT;
    case ListViewType::SmallIcon: return wxLC_SMALL_ICON;
    case ListViewType::List: return wxLC_LIST;
  }
  return wxLC_REPORT;
}

}  // namespace

void SaveListColumns(CProfile& profile, const std::string& section, wxListCtrl& list) {
  // A list that cannot reorder its columns (wx's own list on some systems) keeps the saved
  // order for a system where it can.
  const bool reorders = !list.GetColumnsOrder().empty();
  // The profile is read only when the list cannot report an order; otherwise stored stays empty
  // and unused.
  const SavedListColumns stored = reorders ? SavedListColumns{} : LoadListColumns(profile, section);
  std::vector<ListColumn> columns;
  for (int i = 0; i < list.GetColumnCount(); ++i) {
    // Without any order the model index stands in, so such a list saves 0, 1, 2 and so on.
    int order = i;
    if (reorders)
      order = list.GetColumnOrder(i);
    else if (size_t(i) < stored.Columns.size() && stored.Columns[size_t(i)].Order)
      order = *stored.Columns[size_t(i)].Order;
    columns.push_back({list.GetColumnWidth(i), order});
  }
  tx::SaveListColumns(profile, section, columns, ViewOf(list));
}

void RestoreListColumns(const CProfile& profile, const std::string& section, wxListCtrl& list) {
  const SavedListColumns saved = LoadListColumns(profile, section);
  const int n = list.GetColumnCount();
  std::vector<int> positions;
  // The display positions are taken before any width changes and are later combined with the saved
  // orders.
  for (int i = 0; i < n; ++i) positions.push_back(list.GetColumnOrder(i));
  // Saved entries beyond the list's columns are ignored, and a column with no saved width keeps
  // the one it has.
  for (int i = 0; i < n && size_t(i) < saved.Columns.size(); ++i)
    if (saved.Columns[size_t(i)].Width) list.SetColumnWidth(i, *saved.Columns[size_t(i)].Width);
  const bool anyOrder = std::any_of(saved.Columns.begin(), saved.Columns.end(),
                                    [](const RestoredColumn& c) { return c.Order.has_value(); });
  // Reordering needs at least two columns and at least one stored order.
  if (n > 1 && anyOrder) {
    const std::vector<int> shown = ColumnDisplayOrder(positions, saved.Columns);
    list.SetColumnsOrder(wxArrayInt(shown.begin(), shown.end()));
  }
  // The view is restyled only when the saved one differs from the current view bits.
  if (saved.Type && StyleOf(*saved.Type) != (list.GetWindowStyleFlag() & kViewStyles))
    list.SetSingleStyle(StyleOf(*saved.Type));
}

CSizeBox::CSizeBox(wxWindow* window, const std::vector<StretchPair>& table, CProfile* profile, std::string section,
                   bool grip, ColumnsFn ownColumns)
    : window_(window),
      profile_(profile),
      section_(std::move(section)),
      grip_(grip),
      ownColumns_(std::move(ownColumns)) {
  const wxSize client = window_->GetClientSize();
  // The layout works in client coordinates from the origin.
  layout_ = CStretchLayout({0, 0, client.x, client.y});
  for (const StretchPair& p : table) {
    wxWindow* child = window_->FindWindow(p.ControlId);
    // A control that is missing or not a direct child is still entered, with no rectangle.
    if (child && child->GetParent() == window_)
      layout_.Add(p.ControlId, p.Flags, ToRect(child->GetRect()));
    else
      layout_.Add(p.ControlId, p.Flags, std::nullopt);
  }
  min_ = layout_.MinimumClientSize();
  window_->SetMinClientSize(wxSize(min_.Width, min_.Height));
  // Bound before Restore, so a restored size lays the controls out at once.
  window_->Bind(wxEVT_SIZE, &CSizeBox::OnSize, this);
  Restore();
}

CSizeBox::~CSizeBox() {
  // Saved before unbinding, while the window still exists.
  Save();
  window_->Unbind(wxEVT_SIZE, &CSizeBox::OnSize, this);
}

void CSizeBox::OnSize(wxSizeEvent& e) {
  const wxSize client = window_->GetClientSize();
  Apply(client.x, client.y);
  // Skipped so that other size handlers of the window still run.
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
  // Only a top-level window with a profile and a non-empty section has a placement to restore.
  if (!profile_ || section_.empty() || !window_->IsTopLevel()) return;
  ++restoring_;
  // An owner with columns of its own has restored them already.
  if (wxListCtrl* list = ownColumns_ ? nullptr : FindListControl(window_))
    RestoreListColumns(*profile_, section_, *list);
  if (std::optional<CRect> r = LoadWindowRect(*profile_, section_, Monitors())) {
    // With a grip the whole saved rectangle is applied; otherwise the window keeps its size and
    // only moves.
    if (grip_)
      window_->SetSize(ToWx(*r));
    else
      window_->Move(r->Left, r->Top);
  }
  --restoring_;
}

void CSizeBox::Save() {
  // Nothing is written while Restore runs, so a half-applied state is never stored.
  if (!profile_ || section_.empty() || restoring_ > 0 || !window_->IsTopLevel()) return;
  SaveWindowRect(*profile_, section_, ToRect(window_->GetScreenRect()));
  // Columns an owner provides are always saved as a report view.
  if (ownColumns_)
    tx::SaveListColumns(*profile_, section_, ownColumns_(), ListViewType::Report);
  else if (wxListCtrl* list = FindListControl(window_))
    SaveListColumns(*profile_, section_, *list);
}

}  // namespace tx::wxui
