// A resizable dialog's saved placement and list columns, applied to real windows.
#include "apps/desktop/SizeBox.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/listctrl.h>

#include <memory>

#include "TestEnv.h"
#include "WxTest.h"
#include "apps/desktop/WxText.h"

using namespace tx;
using namespace tx::wxui;
using tx::test::PumpUntil;

namespace {

// The list's window id, used both to create the control and to name it in the stretch pairs below.
constexpr int kListId = 1087;

// A dialog shaped like the History dialog: a report list with four columns and two buttons.
struct ListDialog {
  // Owned by wx once shown; the destructor destroys it after the box is gone.
  wxDialog* dialog;
  wxListCtrl* list;
  // Made last, after every control it names exists, so it can find each id in the dialog.
  std::unique_ptr<CSizeBox> box;

  explicit ListDialog(CProfile& profile) {
    dialog = new wxDialog(nullptr, wxID_ANY, "History", wxDefaultPosition, wxSize(400, 300),
                          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    list = new wxListCtrl(dialog, kListId, wxPoint(10, 10), wxSize(300, 200), wxLC_REPORT);
    for (const char* name : {"Session", "Event", "Section", "Posted"}) list->AppendColumn(name, wxLIST_FORMAT_LEFT, 80);
    new wxButton(dialog, wxID_OK, "OK", wxPoint(320, 10), wxSize(70, 25));
    new wxButton(dialog, wxID_CANCEL, "Cancel", wxPoint(320, 40), wxSize(70, 25));
    box = std::make_unique<CSizeBox>(dialog,
                                     std::vector<StretchPair>{{kListId, 0x22}, {wxID_OK, 0x15}, {wxID_CANCEL, 0x15}},
                                     &profile, "HistoryDialog", true);
  }
  // The box is reset while the dialog and list still exist; the first test expects the placement
  // and column widths in the profile once this has run.
  ~ListDialog() {
    box.reset();
    dialog->Destroy();
  }
  std::vector<int> Widths() const {
    std::vector<int> w;
    for (int i = 0; i < list->GetColumnCount(); ++i) w.push_back(list->GetColumnWidth(i));
    return w;
  }
  std::vector<int> Orders() const {
    std::vector<int> o;
    for (int i = 0; i < list->GetColumnCount(); ++i) o.push_back(list->GetColumnOrder(i));
    return o;
  }
};

}  // namespace

TEST(SizeBox, RestoresAndSavesThePlacementAndTheListColumns) {
  test::TestEnv env;
  // Saved as left:right:top:bottom, so this opens the dialog at (100, 50) with a size of 700-100
  // by 450-50, that is 600 by 400.
  env.Profile.WriteString("HistoryDialog", "WindowRect", "100:700:50:450");
  // Only three widths for four columns: the fourth keeps the 80 it was made with.
  env.Profile.WriteString("HistoryDialog", "Width", "140,40,140");
  env.Profile.WriteString("HistoryDialog", "Order", "2,0,1,3");
  env.Profile.WriteString("HistoryDialog", "Type", "1");
  {
    ListDialog d(env.Profile);
    EXPECT_EQ(d.Widths(), (std::vector<int>{140, 40, 140, 80}));
    // wx's own list control (GTK) cannot reorder columns; the saved order then stays saved.
    const bool reorders = !d.list->GetColumnsOrder().empty();
    EXPECT_EQ(d.Orders(), reorders ? (std::vector<int>{2, 0, 1, 3}) : (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(d.list->InReportView());
    d.dialog->Show();
    PumpUntil([&] { return d.dialog->GetScreenRect() == wxRect(100, 50, 600, 400); }, 3000);
    EXPECT_EQ(d.dialog->GetScreenRect(), wxRect(100, 50, 600, 400));

    // The user widens a column and drags the window; closing writes both.
    d.list->SetColumnWidth(3, 95);
    d.dialog->Move(120, 60);
    PumpUntil([&] { return d.dialog->GetScreenPosition() == wxPoint(120, 60); }, 3000);
  }
  EXPECT_EQ(env.Profile.GetString("HistoryDialog", "WindowRect"), "120:720:60:460");
  EXPECT_EQ(env.Profile.GetString("HistoryDialog", "Width"), "140,40,140,95");
  // The order is written back as read, even where the control could not apply it.
  EXPECT_EQ(env.Profile.GetString("HistoryDialog", "Order"), "2,0,1,3");
  EXPECT_EQ(env.Profile.GetString("HistoryDialog", "Type"), "1");
}

TEST(SizeBox, NothingSavedLeavesTheDialogAsMadeAndARectOffScreenComesBack) {
  test::TestEnv env;
  {
    ListDialog d(env.Profile);
    // With no saved entries, every column keeps its made width of 80, in natural order.
    EXPECT_EQ(d.Widths(), (std::vector<int>{80, 80, 80, 80}));
    EXPECT_EQ(d.Orders(), (std::vector<int>{0, 1, 2, 3}));
  }
  const wxRect work = wxDisplay(0u).GetClientArea();
  // A left edge far past any screen: the dialog comes back with its left edge 100 pixels inside
  // the work area's right edge, its top of 50 and its 600 by 400 size kept.
  env.Profile.WriteString("HistoryDialog", "WindowRect", "50000:50600:50:450");
  ListDialog d(env.Profile);
  d.dialog->Show();
  PumpUntil([&] { return d.dialog->GetScreenPosition().x == work.GetRight() + 1 - 100; }, 3000);
  EXPECT_EQ(d.dialog->GetScreenPosition(), wxPoint(work.GetRight() + 1 - 100, 50));
  EXPECT_EQ(d.dialog->GetSize(), wxSize(600, 400));
}

TEST(SizeBox, GrowingMovesTheButtonsAndStretchesTheList) {
  test::TestEnv env;
  ListDialog d(env.Profile);
  d.dialog->Show();
  const wxSize client = d.dialog->GetClientSize();
  const wxRect list = d.list->GetRect(), ok = d.dialog->FindWindow(wxID_OK)->GetRect();
  // Growing the client by 50 wide and 30 high should give the list the full 50 and 30, while OK
  // moves right by 25 and down by 30 at its own size.
  d.dialog->SetClientSize(client.x + 50, client.y + 30);
  PumpUntil([&] { return d.list->GetRect().width == list.width + 50; }, 3000);
  EXPECT_EQ(d.list->GetRect(), wxRect(list.x, list.y, list.width + 50, list.height + 30));
  EXPECT_EQ(d.dialog->FindWindow(wxID_OK)->GetRect(), wxRect(ok.x + 25, ok.y + 30, ok.width, ok.height));
  // The dialog cannot be made smaller than where its controls would collide.
  const wxSize min = d.dialog->GetMinClientSize();
  EXPECT_GT(min.x, 0);
  EXPECT_LE(min.x, client.x);
}
