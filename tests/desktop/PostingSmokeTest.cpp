// The desktop program against a whole club website on this computer: Post Games from the
// window, Cancel during a slow upload, the logfile viewer and the About box, and a clean exit.
// With TX_SCREENSHOT_DIR set, pictures of the windows are saved there along the way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "Cli.h"
#include "ClubSite.h"
#include "SiteProgram.h"
#include "WxTest.h"
#include "application/TabulonixApp.h"
#include "apps/desktop/BrowserView.h"
#include "apps/desktop/DialogBar.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/LogViewer.h"
#include "apps/desktop/MainFrame.h"
#include "apps/desktop/Shell.h"
#include "apps/desktop/TextDialog.h"
#include "apps/desktop/WxText.h"
#include "documents/SetupDocument.h"

using namespace tx;
using namespace tx::wxui;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using tx::test::ClubSite;
using tx::test::DialogAnswerer;
using tx::test::PumpUntil;
using tx::test::Screenshot;

namespace {

using Program = test::SiteProgram;

// Confirm Posting comes up once; OK posts the files as checked.
void ConfirmWithOk(DialogAnswerer& answers) { answers.ThenClick(wxID_OK); }

}  // namespace

TEST(PostingSmoke, PostGamesFromTheWindowShowsTheResultAndTheIndex) {
  ClubSite site;
  site.AddGames("2026-11-30", "2026-12-01");
  Program p(site);
  ASSERT_NE(p.frame, nullptr);
  const std::string title = site.SetupFile().filename().string() + " - Tabulonix";
  EXPECT_TRUE(PumpUntil([&] { return Utf8(p.frame->GetTitle()) == title; }, 5000)) << Utf8(p.frame->GetTitle());
  Screenshot(p.frame, "main-before-posting");

  DialogAnswerer answers;
  ConfirmWithOk(answers);
  p.frame->RunCommand(IdPostGames);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Unexpected, 0) << ::testing::PrintToString(answers.Seen);

  EXPECT_EQ(p.StatusLine(), "Post Games succeeded: 2 score files. Indexing succeeded.");
  EXPECT_EQ(site.History().GetCount(), 2u);
  EXPECT_THAT(site.ResultFiles(), ::testing::IsSupersetOf({"20261130ena.htm", "20261130ena.pdf", "20261130ena.pbn",
                                                           "20261201enlma.htm", "20261201enlma.pdf"}));
  // The index on the website is the last page shown. A loaded machine can take the browser a
  // while to start the process for another origin.
  const std::string index = site.Http().Url("/index.htm");
  ASSERT_TRUE(PumpUntil([&] { return p.PageShown() && p.frame->DialogBar()->Address() == index; }, 60000))
      << p.ViewState();
  EXPECT_TRUE(p.frame->IsCommandEnabled(IdPostGames));
  EXPECT_FALSE(p.frame->IsCommandEnabled(IdCancel));
  EXPECT_FALSE(p.frame->DialogBar()->ProgressShown());
  Screenshot(p.frame, "main-after-posting");

  // The logfile viewer shows the run, and entries written later arrive while it is hidden.
  p.frame->RunCommand(IdViewLogfile);
  CTextDialog* log = p.frame->LogViewer().Window();
  ASSERT_NE(log, nullptr);
  EXPECT_THAT(log->GetText(), HasSubstr("Posting complete (2 of 2)"));
  Screenshot(log, "logfile-viewer");
  log->Close();
  EXPECT_FALSE(log->IsShown());
  p.shell.Svc().Log.Write("Written while hidden\n");
  p.frame->RunCommand(IdViewLogfile);
  EXPECT_EQ(p.frame->LogViewer().Window(), log);
  EXPECT_TRUE(log->IsShown());
  EXPECT_THAT(log->GetText(), HasSubstr("Written while hidden\r\n"));

  // The About box names the program's version.
  DialogAnswerer about;
  std::string aboutText;
  about.Then([&](wxDialog& d) {
    if (wxWindow* line = d.FindWindow(IdAboutVersion)) aboutText = Utf8(line->GetLabel());
    Screenshot(&d, "about-box");
    d.EndModal(wxID_OK);
  });
  p.frame->RunCommand(IdAbout);
  EXPECT_THAT(aboutText, StartsWith("Tabulonix Version "));

  // Exit: the window goes, nothing is asked.
  p.frame->RunCommand(IdExit);
  EXPECT_TRUE(PumpUntil([&] { return p.shell.Frame() == nullptr; }, 10000));
}

TEST(PostingSmoke, CancelDuringASlowUploadStopsThePostingAndTheWindowKeepsServing) {
  // Uploads crawl: each file takes a good part of a second or more.
  ClubSite site({.faults = {.storRate = 16000}});
  site.AddGames("2026-11-30", "2026-12-01");
  Program p(site);
  ASSERT_NE(p.frame, nullptr);

  // A timer stands in for the user: it must keep firing while an upload blocks, and it
  // presses Cancel a few ticks into the first upload.
  using Clock = std::chrono::steady_clock;
  wxTimer user;
  int ticksWhileBusy = 0;
  bool canceled = false;
  std::string shownAfterCancel;
  Clock::duration longestGap{};
  Clock::time_point lastTick;
  user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const Clock::time_point now = Clock::now();
    const bool uploading = p.StatusLine().rfind("Uploading file:", 0) == 0;
    if (uploading || canceled) {
      ++ticksWhileBusy;
      if (lastTick != Clock::time_point{}) longestGap = std::max(longestGap, now - lastTick);
      lastTick = now;
    }
    // Cancel once the window has served a few ticks during the upload: the cancel itself ends
    // the run within a tick.
    if (uploading && !canceled && ticksWhileBusy >= 3) {
      canceled = true;
      p.frame->RunCommand(IdCancel);
      shownAfterCancel = p.StatusLine();
    }
  });
  user.Start(50);

  DialogAnswerer answers;
  ConfirmWithOk(answers);
  const Clock::time_point start = Clock::now();
  p.frame->RunCommand(IdPostGames);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  user.Stop();

  ASSERT_TRUE(canceled);
  EXPECT_EQ(shownAfterCancel, "Canceling...");
  // The window went on serving the timer while the upload ran.
  EXPECT_GE(ticksWhileBusy, 3);
  // The status line ends on what the run did and did not post.
  EXPECT_THAT(p.StatusLine(), ::testing::StartsWith("Post Games canceled: 0 score files posted, 2 not posted ("));
  EXPECT_EQ(p.shell.Svc().Status.GetOperationState(false), OperationState::Idle);
  EXPECT_TRUE(p.frame->IsCommandEnabled(IdPostGames));
  // The upload under way stops at once and leaves nothing behind: no page, no half files, no
  // record; the next file is not started and no index is published.
  EXPECT_EQ(site.History().GetCount(), 0u);
  EXPECT_THAT(site.ResultFiles(), ::testing::IsEmpty());
  EXPECT_THAT(site.SiteFiles(), ::testing::Not(Contains("index.htm")));
  std::cout << "[ figures ] posting canceled after " << took.count()
            << " ms; longest pause of the window while an upload ran: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(longestGap).count() << " ms\n";
}
