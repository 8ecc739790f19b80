// The whole posting flow in the desktop program against a club website on this computer, with
// the real question dialogs answered as a scorer would: Post Games with one file unchecked in
// Confirm Posting, then Repost of the same files answered "Yes to All" at the first
// posted-before question.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/checkbox.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "Cli.h"
#include "ClubSite.h"
#include "SiteProgram.h"
#include "WxTest.h"
#include "apps/desktop/ConfirmDlg.h"
#include "apps/desktop/DialogBar.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/MainFrame.h"
#include "apps/desktop/MessageDlg.h"
#include "apps/desktop/Shell.h"
#include "apps/desktop/TBListCtrl.h"
#include "apps/desktop/WxText.h"

using namespace tx;
using namespace tx::wxui;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using tx::test::ClubSite;
using tx::test::DialogAnswerer;
using tx::test::PumpUntil;

namespace {

using Program = test::SiteProgram;

long RowOf(CConfirmDlg& dlg, const std::string& fileName) {
  for (long i = 0; i < dlg.List()->GetItemCount(); ++i)
    if (Utf8(dlg.List()->GetItemText(i, 0)) == fileName) return i;
  return -1;
}

long CountOf(const std::vector<std::string>& lines, const std::string& line) {
  return long(std::count(lines.begin(), lines.end(), line));
}

}  // namespace

TEST(PostingFlow, PostGamesWithARowUncheckedThenRepostAnsweredYesToAll) {
  ClubSite site;
  const auto games = site.AddGames("2026-11-30", "2026-12-02");
  ASSERT_EQ(games.size(), 3u);
  const std::vector<std::string> pages{"20261130ena.htm", "20261201enlma.htm", "20261202a750a.htm"};
  const std::string skipped = games[1].filename().string();
  Program p(site);
  ASSERT_NE(p.frame, nullptr);

  // Post Games: Confirm Posting lists the three new files checked; the scorer unchecks one.
  {
    DialogAnswerer answers;
    std::vector<bool> checkedAtStart;
    bool unchecked = false, okEnabled = false;
    answers.Then([&](wxDialog& d) {
      auto* dlg = dynamic_cast<CConfirmDlg*>(&d);
      if (!dlg) return d.EndModal(wxID_CANCEL);
      for (long i = 0; i < dlg->List()->GetItemCount(); ++i) checkedAtStart.push_back(dlg->List()->IsItemChecked(i));
      const long row = RowOf(*dlg, skipped);
      if (row >= 0) {
        dlg->List()->CheckItem(row, false);
        unchecked = dlg->CheckAllBox()->Get3StateValue() == wxCHK_UNDETERMINED;
      }
      okEnabled = d.FindWindow(wxID_OK)->IsEnabled();
      test::Click(&d, wxID_OK);
    });
    p.frame->RunCommand(IdPostGames);
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(answers.Unexpected, 0) << ::testing::PrintToString(answers.Seen);
    EXPECT_THAT(answers.Seen, ::testing::ElementsAre("Confirm Posting"));
    EXPECT_THAT(checkedAtStart, ::testing::ElementsAre(true, true, true));
    EXPECT_TRUE(unchecked) << "Check All is not half checked after one row was unchecked";
    EXPECT_TRUE(okEnabled);
  }
  EXPECT_EQ(p.StatusLine(), "Post Games succeeded: 2 score files. Indexing succeeded.");
  // Only the checked files reached the server and the history; the index links them alone.
  EXPECT_THAT(site.ResultFiles(), IsSupersetOf({pages[0], pages[2]}));
  EXPECT_THAT(site.ResultFiles(), Not(Contains(pages[1])));
  EXPECT_THAT(site.HistoryPages(), ::testing::UnorderedElementsAre(pages[0], pages[2]));
  const std::string index = site.ReadWebFile("index.htm");
  EXPECT_THAT(index, HasSubstr(pages[0]));
  EXPECT_THAT(index, HasSubstr(pages[2]));
  EXPECT_THAT(index, Not(HasSubstr(pages[1])));

  // Repost: every file of the folder comes up unchecked; the scorer ticks "Check All", and the
  // posted-before question comes once, since "Yes to All" holds for the rest of the run.
  site.Ftp().ClearLog();
  {
    DialogAnswerer answers;
    std::vector<bool> checkedAtStart;
    bool okAtStart = true, okAfterCheckAll = false;
    std::string question;
    answers.Then([&](wxDialog& d) {
      auto* dlg = dynamic_cast<CConfirmDlg*>(&d);
      if (!dlg) return d.EndModal(wxID_CANCEL);
      for (long i = 0; i < dlg->List()->GetItemCount(); ++i) checkedAtStart.push_back(dlg->List()->IsItemChecked(i));
      okAtStart = d.FindWindow(wxID_OK)->IsEnabled();
      wxCommandEvent e(wxEVT_CHECKBOX, CConfirmDlg::CheckAllId);
      e.SetEventObject(dlg->CheckAllBox());
      dlg->CheckAllBox()->GetEventHandler()->ProcessEvent(e);
      okAfterCheckAll = d.FindWindow(wxID_OK)->IsEnabled();
      test::Click(&d, wxID_OK);
    });
    answers.Then([&](wxDialog& d) {
      auto* box = dynamic_cast<CMessageDialog*>(&d);
      if (!box) return d.EndModal(wxID_CANCEL);
      if (wxWindow* text = d.FindWindow(CMessageDialog::IdText)) question = Utf8(text->GetLabel());
      test::Click(&d, CMessageDialog::IdYesToAll);
    });
    p.frame->RunCommand(IdRepost);
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(answers.Unexpected, 0) << ::testing::PrintToString(answers.Seen);
    ASSERT_EQ(answers.Seen.size(), 2u) << ::testing::PrintToString(answers.Seen);
    EXPECT_EQ(answers.Seen[0], "Confirm Posting");
    EXPECT_THAT(checkedAtStart, ::testing::ElementsAre(false, false, false));
    EXPECT_FALSE(okAtStart);
    EXPECT_TRUE(okAfterCheckAll);
    EXPECT_THAT(question, HasSubstr("posted previously"));
    EXPECT_THAT(question, HasSubstr("Post this file anyway?"));
  }
  EXPECT_EQ(p.StatusLine(), "Post Games succeeded: 3 score files. Indexing succeeded.");
  const std::vector<std::string> commands = site.FtpCommands();
  for (const std::string& page : pages) EXPECT_EQ(CountOf(commands, "STOR " + page + ".tabulonix-part"), 1) << page;
  EXPECT_THAT(site.ResultFiles(), IsSupersetOf(pages));
  // One record per page: the reposted ones replace their earlier records.
  EXPECT_THAT(site.HistoryPages(), ::testing::UnorderedElementsAreArray(pages));
  for (const std::string& page : pages) EXPECT_THAT(site.ReadWebFile("index.htm"), HasSubstr(page));
  const std::string log = site.LogText();
  EXPECT_THAT(log, HasSubstr("Press=[Yes to All]"));
  EXPECT_THAT(log, Not(HasSubstr("Press=[Yes]")));
  EXPECT_TRUE(p.frame->IsCommandEnabled(IdPostGames));
}

// A slow link: while the files go up, the bar shows the run's Cancel beside its progress; a
// click ends the run at once, and what was live stays as it was.
TEST(PostingFlow, CancelButtonDuringAThrottledUpload) {
  ClubSite site({.faults = {.storRate = 20000}});
  site.AddGames("2026-12-01", "2026-12-01");
  Program p(site);
  ASSERT_NE(p.frame, nullptr);
  wxButton* cancel = p.frame->DialogBar()->Button(IdCancel);
  ASSERT_NE(cancel, nullptr);
  EXPECT_FALSE(cancel->IsShown());

  DialogAnswerer answers;
  answers.ThenClick(wxID_OK);
  bool seenUploading = false, cancelShown = false, cancelEnabled = false, gaugeMoved = false;
  std::chrono::steady_clock::time_point firstSeen, clicked;
  wxTimer watch;
  bool inWatch = false, done = false;
  // Each tick returns to the run, so the upload goes on between two looks at the bar.
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (inWatch || done || p.StatusLine().rfind("Uploading file:", 0) != 0) return;
    wxGauge* gauge = p.frame->DialogBar()->Progress();
    // The bytes sent reach the bar. (On loopback the socket takes a small file at once, so
    // the bar may stand full while the server reads slowly: a rise between two looks is not
    // something to wait for.)
    gaugeMoved = gaugeMoved || (gauge->IsShown() && gauge->GetValue() > 0);
    if (!seenUploading) {
      seenUploading = true;
      firstSeen = std::chrono::steady_clock::now();
      return;
    }
    if (std::chrono::steady_clock::now() - firstSeen < std::chrono::milliseconds(600)) return;
    inWatch = true;
    test::Screenshot(p.frame, "main-window-throttled-upload");
    cancelShown = cancel->IsShown();
    cancelEnabled = cancel->IsEnabled();
    clicked = std::chrono::steady_clock::now();
    test::Click(cancel);
    done = true;
    inWatch = false;
  });
  watch.Start(50);
  p.frame->RunCommand(IdPostGames);
  const auto ended = std::chrono::steady_clock::now();
  watch.Stop();
  ASSERT_TRUE(done) << p.StatusLine();
  EXPECT_TRUE(cancelShown);
  EXPECT_TRUE(cancelEnabled);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ended - clicked).count();
  std::cout << "[ MEASURE  ] run ended " << ms << " ms after Cancel was clicked\n";
  EXPECT_LT(ms, 1000);
  EXPECT_THAT(p.StatusLine(), HasSubstr("Post Games canceled: 0 score files posted"));
  EXPECT_FALSE(cancel->IsShown());
  EXPECT_TRUE(site.HistoryPages().empty());
  EXPECT_THAT(site.ResultFiles(), Not(Contains("20261201enlma.htm")));
  EXPECT_TRUE(gaugeMoved);
}
