#include "dialogs/SizeLayout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestEnv.h"

using namespace tx;
using namespace tx::StretchFlags;

namespace {

// A History-like dialog: a list that fills it, five buttons in a row below it.
CStretchLayout HistoryLayout() {
  CStretchLayout layout({0, 0, 400, 300});
  layout.Add(1087, 0x22, CRect{10, 10, 390, 250});
  int x = 10;
  for (int id : {1124, 1093, 1, 2, 57670}) {
    layout.Add(id, 0x15, CRect{x, 260, x + 70, 285});
    x += 76;
  }
  layout.Add(4242, 0x22, std::nullopt);  // a control the dialog lacks
  return layout;
}

TEST(SizeLayout, StretchFlagsMoveAndStretchBothWays) {
  const CRect r{10, 20, 30, 40};
  struct Case {
    uint32_t flags;
    int dx, dy;
    CRect want;
  } cases[] = {
      {0, 50, 30, {10, 20, 30, 40}},
      {MoveX, 50, 30, {60, 20, 80, 40}},
      {MoveX | HalfX, 51, 0, {35, 20, 56, 40}},
      {MoveX | HalfX, -51, 0, {-15, 20, 4, 40}},  // halves truncate toward zero
      {StretchX, 50, 30, {10, 20, 80, 40}},
      {MoveY, 0, 30, {10, 50, 30, 70}},
      {MoveY | HalfY, 0, 31, {10, 35, 30, 56}},
      {StretchY, 0, 30, {10, 20, 30, 70}},
      {0x22, 50, 30, {10, 20, 80, 70}},
      {0x15, 50, 30, {35, 50, 55, 70}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StretchRect(r, c.flags, c.dx, c.dy), c.want) << std::hex << c.flags << " " << std::dec << c.dx;
}

TEST(SizeLayout, GrowingTheHistoryDialogStretchesTheListAndMovesTheButtons) {
  CStretchLayout layout = HistoryLayout();
  layout.Layout(450, 330);
  EXPECT_EQ(layout.Find(1087)->LayoutRect, (CRect{10, 10, 440, 280}));
  EXPECT_EQ(layout.Find(1)->LayoutRect, (CRect{10 + 2 * 76 + 25, 290, 10 + 2 * 76 + 95, 315}));
  EXPECT_EQ(layout.Find(57670)->LayoutRect.Top, 290);
  // The missing control is ignored: it stays empty and does not count as a collision.
  EXPECT_EQ(layout.Find(4242)->LayoutRect, CRect{});
  EXPECT_TRUE(layout.IsValidAt(450, 330));
}

TEST(SizeLayout, MinimumSizeIsWhereControlsWouldFirstTouchOrLeave) {
  CStretchLayout layout = HistoryLayout();
  // The centred buttons move left by half the width change: the first leaves the window at
  // dx = -22. Shrinking the height, the list's bottom would pass its top at dy = -241.
  EXPECT_EQ(layout.MinimumClientSize(), (CSize{379, 60}));
  EXPECT_TRUE(layout.IsValidAt(379, 60));
  EXPECT_FALSE(layout.IsValidAt(378, 300));
  EXPECT_FALSE(layout.IsValidAt(379, 59));
  // The search leaves the layout at the design size.
  layout.Layout(400, 300);
  EXPECT_EQ(layout.Find(1087)->LayoutRect, (CRect{10, 10, 390, 250}));

  // With a size grip in the corner, the last button meets the grip as soon as the width
  // shrinks by 2 (the grip moves by dx, the button by half of it).
  CStretchLayout grip = HistoryLayout();
  grip.Add(SizeGripId, SizeGripFlags, CRect{384, 284, 400, 300});
  EXPECT_EQ(grip.MinimumClientSize().Width, 399);
}

TEST(SizeLayout, WindowRectParsesFourNumbersOnly) {
  EXPECT_EQ(ParseWindowRect("100:700:50:450"), (CRect{100, 50, 700, 450}));
  EXPECT_EQ(ParseWindowRect("-10:700:-5:450"), (CRect{-10, -5, 700, 450}));
  EXPECT_EQ(FormatWindowRect({100, 50, 700, 450}), "100:700:50:450");
  for (const char* bad : {"", "100:700:50", "100;700;50;450", "a:b:c:d", "100:700::450"})
    EXPECT_FALSE(ParseWindowRect(bad)) << bad;
}

TEST(SizeLayout, SavedRectangleIsKeptOnScreen) {
  const std::vector<CMonitor> twoScreens = {
      {{0, 0, 1280, 800}, {0, 30, 1280, 800}},
      {{1280, 0, 2560, 1024}, {1280, 0, 2560, 1024}},
  };
  // On screen: unchanged.
  EXPECT_EQ(KeepOnScreen({100, 50, 700, 450}, twoScreens), (CRect{100, 50, 700, 450}));
  // Beyond the right edge of every monitor: left edge 100 pixels inside the nearest one.
  EXPECT_EQ(KeepOnScreen({4000, 100, 4600, 500}, twoScreens), (CRect{2460, 100, 3060, 500}));
  // Above and left of the first one's work area (which leaves room for a panel at the top).
  EXPECT_EQ(KeepOnScreen({-900, -20, -300, 380}, twoScreens), (CRect{0, 30, 600, 430}));
  // Below the bottom: top at most bottom - 100.
  EXPECT_EQ(KeepOnScreen({10, 2000, 110, 2100}, twoScreens).Top, 700);
  // No monitor known: left alone.
  EXPECT_EQ(KeepOnScreen({4000, 0, 4100, 10}, {}), (CRect{4000, 0, 4100, 10}));
}

TEST(SizeLayout, WindowRectAndColumnsRoundTripThroughTheProfile) {
  test::TestEnv env;
  const std::vector<CMonitor> screen = {{{0, 0, 1280, 800}, {0, 0, 1280, 800}}};
  EXPECT_FALSE(LoadWindowRect(env.Profile, "HistoryDialog", screen));
  EXPECT_EQ(SaveWindowRect(env.Profile, "HistoryDialog", {100, 50, 700, 450}), 0u);
  EXPECT_EQ(env.Profile.GetString("HistoryDialog", "WindowRect"), "100:700:50:450");
  EXPECT_EQ(LoadWindowRect(env.Profile, "HistoryDialog", screen), (CRect{100, 50, 700, 450}));
  // An empty section neither reads nor writes.
  EXPECT_EQ(SaveWindowRect(env.Profile, "", {1, 2, 3, 4}), 0u);
  EXPECT_FALSE(LoadWindowRect(env.Profile, "", screen));
  env.Profile.WriteString("Broken", "WindowRect", "100:700");
  EXPECT_FALSE(LoadWindowRect(env.Profile, "Broken", screen));

  EXPECT_EQ(SaveListColumns(env.Profile, "ConfirmDialog", {{140, 2}, {40, 0}, {140, 1}}, ListViewType::Report), 0u);
  EXPECT_EQ(env.Profile.GetString("ConfirmDialog", "Width"), "140,40,140");
  EXPECT_EQ(env.Profile.GetString("ConfirmDialog", "Order"), "2,0,1");
  EXPECT_EQ(env.Profile.GetString("ConfirmDialog", "Type"), "1");
  const SavedListColumns saved = LoadListColumns(env.Profile, "ConfirmDialog");
  ASSERT_EQ(saved.Columns.size(), 3u);
  EXPECT_EQ(saved.Columns[2].Width, 140);
  EXPECT_EQ(saved.Columns[0].Order, 2);
  EXPECT_EQ(saved.Type, 1);
  EXPECT_TRUE(LoadListColumns(env.Profile, "Nothing").Columns.empty());
  EXPECT_FALSE(LoadListColumns(env.Profile, "Nothing").Type);
}

TEST(SizeLayout, ColumnListsOfDifferentLengthsAndNumberForms) {
  auto cols = ParseColumnLists("140,40,140", "2,0,1,3");
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[1].Width, 40);
  EXPECT_EQ(cols[1].Order, 0);
  EXPECT_FALSE(cols[3].Width);
  EXPECT_EQ(cols[3].Order, 3);

  cols = ParseColumnLists("0x20,010,7", "");
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].Width, 32);
  EXPECT_EQ(cols[1].Width, 8);
  EXPECT_FALSE(cols[0].Order);

  EXPECT_TRUE(ParseColumnLists("", "").empty());
  EXPECT_EQ(ParseColumnLists("50,junk", "").size(), 1u);
}

TEST(SizeLayout, SavedColumnPositionsGiveTheDisplayOrder) {
  struct Row {
    const char* why;
    std::vector<int> current;
    const char* orders;
    std::vector<int> shown;
  } rows[] = {
      {"positions for the first three, the fourth keeps its place", {0, 1, 2, 3}, "2,0,1,3", {1, 2, 0, 3}},
      {"fewer saved positions than columns", {0, 1, 2, 3}, "3", {1, 2, 3, 0}},
      {"nothing saved keeps the present order", {1, 0, 2}, "", {1, 0, 2}},
      {"two columns claiming one place: the later move wins it", {0, 1, 2}, "1,1,0", {2, 0, 1}},
      {"more saved positions than columns", {0, 1}, "1,0,2,3", {1, 0}},
  };
  for (const Row& r : rows) EXPECT_EQ(ColumnDisplayOrder(r.current, ParseColumnLists("", r.orders)), r.shown) << r.why;
}

}  // namespace
