// Pictures of Confirm Posting and History at their default size and grown, for a person to
// look at: written only when TX_SCREENSHOT_DIR names a folder.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "TestEnv.h"
#include "WxTest.h"
#include "apps/desktop/ConfirmDlg.h"
#include "apps/desktop/HistoryDlg.h"
#include "apps/desktop/TBListCtrl.h"
#include "records/ScoreFile.h"
#include "records/UploadHistory.h"

using namespace tx;
using namespace tx::wxui;

namespace {

void Shoot(wxWindow& w, const std::filesystem::path& file) {
  w.Raise();
  w.Refresh();
  test::PumpFor(1000);
  w.Update();
  const wxRect r = w.GetScreenRect();
  std::printf("%s: %d,%d %dx%d\n", file.filename().c_str(), r.x, r.y, r.width, r.height);
  wxBitmap bitmap(r.width, r.height);
  {
    wxScreenDC screen;
    wxMemoryDC mem(bitmap);
    mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
  }
  ASSERT_TRUE(bitmap.SaveFile(file.string(), wxBITMAP_TYPE_PNG)) << file;
}

CSFPtrArray Records() {
  CSFPtrArray list;
  const char* events[] = {"Tuesday Evening Open Pairs", "Swiss Teams", "Novice Game"};
  for (int i = 0; i < 3; ++i) {
    auto r = std::make_unique<CScoreFile>();
    r->Path = "/home/scorer/ACBLscore/GameFiles/26121" + std::to_string(i) + "a.txt";
    r->Event = events[i];
    r->Session = i == 1 ? "Afternoon" : "";
    r->Limits = i == 2 ? "100/50" : "nlm";
    r->HandRecordPath = i == 0 ? "/home/scorer/hands/261210.pbn" : "";
    r->SetSelected(i != 1);
    list.push_back(std::move(r));
  }
  return list;
}

}  // namespace

// Scrolls the list to its right end as a person does: the mouse drags the horizontal scroll
// bar's thumb (at the list's bottom edge; run with GTK_OVERLAY_SCROLLING=0 so that the bar is
// always drawn).
void ScrollRight(CTBListCtrl& list) {
  // Columns wider than the list, whatever the screen's font.
  list.SetColumnWidth(0, list.GetColumnWidth(0) + 500);
  test::PumpFor(500);
  const wxRect r = list.GetScreenRect();
  const int y = r.GetBottom() - list.FromDIP(6);
  wxUIActionSimulator sim;
  sim.MouseMove(r.x + list.FromDIP(30), y);
  test::PumpFor(200);
  sim.MouseDown();
  test::PumpFor(100);
  for (int x = r.x + list.FromDIP(30); x < r.GetRight(); x += 40) {
    sim.MouseMove(x, y);
    test::PumpFor(30);
  }
  sim.MouseMove(r.GetRight(), y);
  test::PumpFor(100);
  sim.MouseUp();
  test::PumpFor(300);
  wxWindow& bar = list.GetScrollRange(wxHORIZONTAL) > 0 ? static_cast<wxWindow&>(list) : *list.RowWindow();
  std::printf("scrolled to %d of %d (thumb %d)\n", bar.GetScrollPos(wxHORIZONTAL), bar.GetScrollRange(wxHORIZONTAL),
              bar.GetScrollThumb(wxHORIZONTAL));
}

// One picture per process (the screen is read once per run): TX_SHOT names it, one of
// confirm-default, confirm-grown, add-default, history-default, history-grown, and
// confirm-scrolled, history-scrolled (scrolled to the right end).
TEST(ListDialogShots, OneDialog) {
  const char* dir = std::getenv("TX_SCREENSHOT_DIR");
  const char* shot = std::getenv("TX_SHOT");
  if (!dir || !shot) GTEST_SKIP() << "TX_SCREENSHOT_DIR and TX_SHOT not set";
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const std::string name = shot;
  const std::filesystem::path file = std::filesystem::path(dir) / (name + ".png");
  const bool grown = name.ends_with("-grown");
  const bool scrolled = name.ends_with("-scrolled");
  test::TestEnv env;
  CSFPtrArray list = Records();
  if (name.starts_with("history")) {
    CColScoreFile history;
    int64_t posted = 1765800000;
    for (auto& r : list) {
      r->Size = 12345 * uint64_t(posted % 7 + 1);
      r->Modified = posted - 7200;
      r->Posted = posted;
      r->WebPageName = "results/2026/12/" + r->GetFileName() + ".htm";
      r->Hash.Bytes()[0] = uint8_t(posted % 251);
      posted += 86400;
      history.Add(*r);
    }
    history.GetAt(1).SetAddedByHand(true);
    history.GetAt(1).SetPdfUploaded(true);
    CHistoryModel model(history);
    CHistoryDlg dlg(nullptr, model, &env.Profile, {});
    dlg.Move(0, 0);
    if (grown) dlg.SetClientSize(dlg.GetClientSize() + wxSize(300, 150));
    dlg.Show();
    if (scrolled) ScrollRight(*dlg.List());
    Shoot(dlg, file);
    return;
  }
  CConfirmModel model(list, name.starts_with("add") ? ConfirmMode::AddScoreFiles : ConfirmMode::ConfirmPosting, nullptr,
                      false);
  ASSERT_TRUE(model.Open());
  CConfirmDlg dlg(nullptr, model, &env.Profile);
  dlg.Move(0, 0);
  if (grown) dlg.SetClientSize(dlg.GetClientSize() + wxSize(200, 150));
  dlg.Show();
  if (scrolled) ScrollRight(*dlg.List());
  Shoot(dlg, file);
}
