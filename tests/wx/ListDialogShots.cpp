// Pictures of Confirm Posting and History at their default size and grown, for a person to
// look at: written only when TX_SCREENSHOT_DIR names a folder.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "TestEnv.h"
#include "WxTest.h"
#include "scorefile/ScoreFile.h"
#include "ui/wx/ConfirmDlg.h"
#include "ui/wx/HistoryDlg.h"
#include "web/ColScoreFile.h"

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

TEST(ListDialogShots, DefaultAndGrown) {
  const char* dir = std::getenv("TX_SCREENSHOT_DIR");
  if (!dir) GTEST_SKIP() << "TX_SCREENSHOT_DIR not set";
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const std::filesystem::path out(dir);
  test::TestEnv env;
  {
    CSFPtrArray list = Records();
    CConfirmModel model(list, ConfirmMode::ConfirmPosting, nullptr, false);
    ASSERT_TRUE(model.Open());
    CConfirmDlg dlg(nullptr, model, &env.Profile);
    dlg.Move(20, 20);
    dlg.Show();
    Shoot(dlg, out / "confirm-default.png");
    dlg.SetClientSize(dlg.GetClientSize() + wxSize(200, 150));
    Shoot(dlg, out / "confirm-grown.png");
  }
  {
    CSFPtrArray list = Records();
    CConfirmModel model(list, ConfirmMode::AddScoreFiles, nullptr, false);
    ASSERT_TRUE(model.Open());
    CConfirmDlg dlg(nullptr, model, &env.Profile);
    dlg.Move(20, 20);
    dlg.Show();
    Shoot(dlg, out / "addscorefiles-default.png");
  }
  {
    CColScoreFile history;
    CSFPtrArray list = Records();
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
    dlg.Move(20, 20);
    dlg.Show();
    Shoot(dlg, out / "history-default.png");
    dlg.SetClientSize(dlg.GetClientSize() + wxSize(300, 150));
    Shoot(dlg, out / "history-grown.png");
  }
}
