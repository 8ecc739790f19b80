#pragma once
// Makes a window's controls follow its size by a stretch table, keeps it from shrinking below
// the size where they would collide, and, for a top-level window, restores and saves its
// rectangle in the profile. Made once the controls exist; lives as long as the window.
#include <wx/window.h>

#include <string>
#include <vector>

#include "ui/SizeLayout.h"

namespace tx {
class CProfile;
}

namespace tx::wxui {

class CSizeBox {
 public:
  // table: (control id, flags) pairs. section: profile section, empty for none. grip: the
  // window is resized as a whole when its rectangle is restored (otherwise only moved).
  CSizeBox(wxWindow* window, const std::vector<StretchPair>& table, CProfile* profile, std::string section,
           bool grip);
  ~CSizeBox();
  CSizeBox(const CSizeBox&) = delete;
  CSizeBox& operator=(const CSizeBox&) = delete;

  // Writes the window's rectangle now (also done when it is closed or destroyed), unless a
  // saved state is being applied.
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
  CStretchLayout layout_;
  CSize min_;
  int restoring_ = 0;
};

// The monitors with their work areas.
std::vector<CMonitor> Monitors();

}  // namespace tx::wxui
