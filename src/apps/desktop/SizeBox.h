#pragma once
// Makes a window's controls follow its size by a stretch table, keeps it from shrinking below
// the size where they would collide, and, for a top-level window, restores and saves its
// rectangle in the profile, with the column widths, order and view of its first list control.
// Made once the controls exist (a list's columns inserted); lives as long as the window, and
// its owner destroys it before the window goes, which saves the placement.
#include <wx/window.h>

class wxListCtrl;

#include <functional>
#include <string>
#include <vector>

#include "dialogs/SizeLayout.h"

namespace tx {
class CProfile;
}

namespace tx::wxui {

class CSizeBox {
 public:
  // The columns of a list whose owner shows them in an order of its own: per column of the
  // owner's model, its width and displayed position (what the profile keeps).
  using ColumnsFn = std::function<std::vector<ListColumn>()>;

  // table: (control id, flags) pairs. section: profile section, empty for none. grip: the
  // window is resized as a whole when its rectangle is restored (otherwise only moved).
  // ownColumns: set when the owner restores its list's columns itself; saving asks it for them.
  CSizeBox(wxWindow* window, const std::vector<StretchPair>& table, CProfile* profile, std::string section, bool grip,
           ColumnsFn ownColumns = {});
  ~CSizeBox();
  CSizeBox(const CSizeBox&) = delete;
  CSizeBox& operator=(const CSizeBox&) = delete;

  // Writes the window's rectangle and its list's columns now (also done when the box is
  // destroyed), unless a saved state is being applied.
  void Save();
  const CStretchLayout& Layout() const { return layout_; }
  CSize MinimumClientSize() const { return min_; }
  bool Restoring() const { return restoring_ > 0; }

 private:
  void OnSize(wxSizeEvent& e);
  void Apply(int w, int h);
  void Restore();

  wxWindow* window_;
  CProfile* profile_;
  std::string section_;
  bool grip_;
  ColumnsFn ownColumns_;
  CStretchLayout layout_;
  CSize min_;
  int restoring_ = 0;
};

// The monitors with their work areas.
std::vector<CMonitor> Monitors();

// The first list control among the window's descendants; null when it has none.
wxListCtrl* FindListControl(wxWindow* window);
// "Width", "Order" and "Type" of a list in a profile section.
void SaveListColumns(CProfile& profile, const std::string& section, wxListCtrl& list);
void RestoreListColumns(const CProfile& profile, const std::string& section, wxListCtrl& list);

}  // namespace tx::wxui
