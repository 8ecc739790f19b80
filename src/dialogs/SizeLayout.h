#pragma once
// The stretch table of a resizable window: how each control follows a size change, the
// smallest size at which the controls still fit without touching, and the saved window
// rectangle and list columns in the profile. Front ends only apply the rectangles computed
// here to their controls.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tx {

class CProfile;

struct CRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // True when the two share an area (touching edges do not count).
  bool Intersects(const CRect& other) const;
  bool operator==(const CRect&) const = default;
};

struct CSize {
  int Width = 0, Height = 0;
  bool operator==(const CSize&) const = default;
};

// How a control follows a width change dx and a height change dy.
namespace StretchFlags {
inline constexpr uint32_t HalfX = 0x01;     // with MoveX: move by half of dx
inline constexpr uint32_t StretchX = 0x02;  // right edge follows dx
inline constexpr uint32_t MoveX = 0x04;     // both edges follow dx
inline constexpr uint32_t MoveY = 0x10;     // both edges follow dy
inline constexpr uint32_t StretchY = 0x20;  // bottom edge follows dy
inline constexpr uint32_t HalfY = 0x40;     // with MoveY: move by half of dy
}  // namespace StretchFlags

// One (control, flags) pair of a caller's stretch table.
struct StretchPair {
  int ControlId;
  uint32_t Flags;
};

struct CStretchEntry {
  int ControlId = 0;
  uint32_t StretchFlags = 0;
  CRect InitialRect;  // at creation, in client coordinates; empty when the control is missing
  CRect LayoutRect;   // for the present size
  bool Exists = false;
};

// The control number of the size grip, kept in the bottom-right corner.
inline constexpr int SizeGripId = 1949;
inline constexpr uint32_t SizeGripFlags = StretchFlags::MoveX | StretchFlags::MoveY;

// Moves one rectangle for a size change by the flags (horizontal bits, then vertical).
CRect StretchRect(const CRect& initial, uint32_t flags, int dx, int dy);

class CStretchLayout {
 public:
  // designClient: the window's client rectangle when the layout is made.
  explicit CStretchLayout(CRect designClient = {});

  // A control of the table; nothing for a control the window lacks.
  void Add(int controlId, uint32_t flags, std::optional<CRect> initialRect);
  const std::vector<CStretchEntry>& Entries() const { return entries_; }
  const CStretchEntry* Find(int controlId) const;
  const CRect& DesignRect() const { return design_; }

  // Lays the existing controls out for a client size of (w, h).
  void Layout(int w, int h);
  // Lays out at (w, h) and tells whether every control stays inside the client area and no
  // two overlap.
  bool IsValidAt(int w, int h);
  // The smallest client size: shrinking the width first (at the design height), then the
  // height at that width, down to the first size that is not valid. Leaves the layout at the
  // design size.
  CSize MinimumClientSize();

 private:
  CRect design_;
  std::vector<CStretchEntry> entries_;
};

// ---- saved window rectangle: "WindowRect" = "%d:%d:%d:%d" (left, right, top, bottom)

struct CMonitor {
  CRect Area;      // the whole monitor
  CRect WorkArea;  // without task bars and panels
};

inline constexpr const char* WindowRectValue = "WindowRect";

std::string FormatWindowRect(const CRect& r);
// Exactly four numbers in the "%d:%d:%d:%d" form; nothing otherwise.
std::optional<CRect> ParseWindowRect(std::string_view text);
// The monitor that shares the most area with r, or the closest one; nothing when none.
const CMonitor* NearestMonitor(const CRect& r, const std::vector<CMonitor>& monitors);
// Moves r (keeping its size) so that at least its top-left part lies in the nearest monitor's
// work area: left at most work right - 100 and not left of work left, top not above work top
// and at most work bottom - 100.
CRect KeepOnScreen(const CRect& r, const std::vector<CMonitor>& monitors);

// The saved rectangle of section, kept on screen; nothing for an empty section or a missing
// or malformed value.
std::optional<CRect> LoadWindowRect(const CProfile& profile, std::string_view section,
                                    const std::vector<CMonitor>& monitors);
// Writes "WindowRect"; nothing for an empty section. 0 or the profile's error code.
uint32_t SaveWindowRect(CProfile& profile, std::string_view section, const CRect& r);

// ---- saved list columns: "Width", "Order" (comma lists by column index) and "Type"

enum class ListViewType : int { Icon = 0, Report = 1, SmallIcon = 2, List = 3 };

struct ListColumn {
  int Width = 0;
  int Order = 0;
};
struct RestoredColumn {
  std::optional<int> Width;
  std::optional<int> Order;
};

// "140,40,140"
std::string FormatNumberList(const std::vector<int>& numbers);
// Per column index, the numbers of "Width" and "Order" that remain (a number may be decimal,
// "0x" hexadecimal or octal with a leading 0; one separator character follows each); ends
// when both texts have run out.
std::vector<RestoredColumn> ParseColumnLists(std::string_view widths, std::string_view orders);

uint32_t SaveListColumns(CProfile& profile, std::string_view section, const std::vector<ListColumn>& columns,
                         ListViewType type);
struct SavedListColumns {
  std::vector<RestoredColumn> Columns;
  std::optional<int> Type;  // only the two low bits count
};
SavedListColumns LoadListColumns(const CProfile& profile, std::string_view section);
// The column indices from left to right once the saved positions are applied to a list whose
// columns now stand at currentPositions (by index). Each saved position moves its column
// there in turn, shifting the others, as the list itself does.
std::vector<int> ColumnDisplayOrder(const std::vector<int>& currentPositions, const std::vector<RestoredColumn>& saved);

}  // namespace tx
