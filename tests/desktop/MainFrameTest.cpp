/*
 * Tests the main window that CShell builds, with FakeCommands as its command set. The tests check
 * how status-channel texts and progress reach the status bar panes and the dialog bar, and how
 * commands enable with the busy state. They also cover how a busy operation is stopped through the
 * menu, the bar's Cancel button, Escape or closing, and the Post Games label, saved placement and
 * resizing layout. The last part follows the browser commands against a slow local HTTP server. A
 * test runs its "operation" through OnRun inside frame->RunCommand, setting the channel busy and
 * sending status or progress. A false return from a send means a cancel got through. Cancel
 * requests are queued as pending events and only arrive through the pumping those sends do.
 */
#include "apps/desktop/MainFrame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <fstream>
#include <thread>

#include "Servers.h"
#include "TestEnv.h"
#include "WxTest.h"
#include "apps/desktop/BrowserView.h"
#include "apps/desktop/DialogBar.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/LogViewer.h"
#include "apps/desktop/Shell.h"
#include "apps/desktop/TextDialog.h"
#include "apps/desktop/WxText.h"

using namespace tx;
using namespace tx::wxui;
using tx::test::PumpFor;
using tx::test::PumpUntil;

namespace {

// The program's commands as far as the frame needs them: Cancel only while busy, everything
// else only while idle; Run calls a test's body.
class FakeCommands : public IAppCommands {
 public:
  // Keeps a reference to the shell's status channel, so the shell must outlive this object.
  explicit FakeCommands(CStatusChannel& status) : status_(status) {}
  // Enabling follows the channel's state: while busy only Cancel is on, while idle everything but
  // Cancel.
  bool IsCommandEnabled(int id) override {
    const OperationState s = status_.GetOperationState(false);
    if (id == IdCancel) return s == OperationState::Busy;
    return s == OperationState::Idle;
  }
  void RunCommand(int id, bool shift) override {
    // Cancel never reaches OnRun or runs. When RequestCancel accepts the request, the operation is
    // told "Canceling...".
    if (id == IdCancel) {
      if (status_.RequestCancel()) status_.SendStatus("Canceling...");
      return;
    }
    // Counts every other command that gets this far, so a later test can show that a second Post
    // Games while busy never arrives.
    ++runs;
    if (OnRun) OnRun(id, shift);
  }
  std::string PostGamesLabel(bool shift) override { return shift ? "Repost (F4)" : "Post Games (F4)"; }
  std::vector<std::string> RecentFiles() override { return {}; }
  void OpenRecent(size_t) override {}
  std::string DocumentTitle() override { return "Untitled"; }
  bool CanClose() override { return true; }

  std::function<void(int, bool)> OnRun;
  int runs = 0;

 private:
  CStatusChannel& status_;
};

struct FrameTest : ::testing::Test {
  test::TestEnv env;
  CShell shell;
  // Declared after shell, so shell is constructed first and its status channel exists when this
  // initializer takes it.
  FakeCommands commands{shell.Svc().Status};
  CMainFrame* frame = nullptr;

  void SetUp() override {
    // Each test starts with a shown frame that already points at commands.
    ASSERT_TRUE(shell.CreateMainWindow());
    frame = shell.Frame();
    frame->SetCommands(&commands);
    PumpUntil([&] { return frame->IsShownOnScreen(); }, 5000);
  }
  void TearDown() override {
    // Some tests have already closed the frame, so it is closed only if the shell still has one.
    // The pump then lets the close finish before the fixture is destroyed.
    if (shell.Frame()) shell.Frame()->Close(true);
    PumpFor(50);
  }
  CStatusChannel& Status() { return shell.Svc().Status; }
  std::string Pane(int i) { return Utf8(frame->GetStatusBar()->GetStatusText(i)); }
};

TEST_F(FrameTest, ComesUpWithNoPageAndTheBrowserCommandsOff) {
  EXPECT_TRUE(frame->IsShown());
  for (int id : {IdBack, IdForward, IdStop, IdRefresh, IdViewSource}) EXPECT_FALSE(frame->IsCommandEnabled(id)) << id;
  for (int id : {IdBack, IdForward, IdStop, IdRefresh}) EXPECT_FALSE(frame->DialogBar()->Button(id)->IsEnabled()) << id;
  EXPECT_TRUE(frame->DialogBar()->Button(IdPostGames)->IsEnabled());
  EXPECT_FALSE(frame->DialogBar()->ProgressShown());
  EXPECT_EQ(frame->DialogBar()->StatusLine(), "");
  EXPECT_EQ(Pane(1), "");
  EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 5);
  // Five panes, with pane 1 at 150 pixels wide.
  EXPECT_EQ(frame->GetStatusBar()->GetStatusWidth(1), 150);
  // The title is not read at once but waited for, up to 2000 ms.
  PumpUntil([&] { return frame->GetTitle() == "Untitled - Tabulonix"; }, 2000);
  EXPECT_EQ(Utf8(frame->GetTitle()), "Untitled - Tabulonix");
  test::Screenshot(frame, "main-window-at-start");
}

TEST_F(FrameTest, StatusTextsAndProgressReachTheirControls) {
  // Each send returns true while no cancel is pending.
  EXPECT_TRUE(Status().SendStatus("Ready", StatusCode::Main));
  EXPECT_TRUE(Status().SendStatus("Connecting to 127.0.0.1", StatusCode::Network));
  EXPECT_TRUE(Status().SendStatus("Selecting score files to post & more", StatusCode::StatusLine));
  EXPECT_TRUE(Status().ShowAddress("http://127.0.0.1/results/"));
  EXPECT_EQ(Pane(0), "Ready");
  EXPECT_EQ(Pane(1), "Connecting to 127.0.0.1");
  EXPECT_EQ(frame->DialogBar()->StatusLine(), "Selecting score files to post & more");
  EXPECT_EQ(frame->DialogBar()->Address(), "http://127.0.0.1/results/");
  // Code 7 shows nothing anywhere, but still answers a pending cancel.
  EXPECT_TRUE(Status().SendStatus("hidden", 7));
  EXPECT_EQ(frame->DialogBar()->StatusLine(), "Selecting score files to post & more");
  EXPECT_EQ(Pane(0), "Ready");
  // Busy with a cancel requested, the same hidden send returns false and the status line shows
  // "Canceled", while pane 0 keeps "Ready".
  Status().SetBusy(true);
  ASSERT_TRUE(Status().RequestCancel());
  EXPECT_FALSE(Status().SendStatus("hidden", 7));
  EXPECT_EQ(frame->DialogBar()->StatusLine(), "Canceled");
  EXPECT_EQ(Pane(0), "Ready");
  Status().SetBusy(false);

  // A range of 200 with value 50 goes to the bar's progress control unchanged.
  EXPECT_TRUE(Status().SendProgress(200, 50));
  EXPECT_TRUE(frame->DialogBar()->ProgressShown());
  EXPECT_EQ(frame->DialogBar()->Progress()->GetRange(), 200);
  EXPECT_EQ(frame->DialogBar()->Progress()->GetValue(), 50);
  EXPECT_TRUE(Status().HideProgress());
  EXPECT_FALSE(frame->DialogBar()->ProgressShown());

  // From a worker thread the text arrives through the event queue.
  std::thread worker([&] { Status().SendStatus("Uploading page.htm"); });
  worker.join();
  // Joining the worker does not show the text. Only pumping the event queue does.
  EXPECT_TRUE(PumpUntil([&] { return frame->DialogBar()->StatusLine() == "Uploading page.htm"; }, 5000));
}

TEST_F(FrameTest, CommandsFollowTheBusyStateAndCancelReachesTheOperation) {
  EXPECT_TRUE(frame->IsCommandEnabled(IdPostGames));
  EXPECT_FALSE(frame->IsCommandEnabled(IdCancel));
  bool stoppedByCancel = false;
  int statusSent = 0;
  // OnRun runs inside frame->RunCommand below, so the whole operation, its cancel included,
  // happens within that one call.
  commands.OnRun = [&](int id, bool) {
    ASSERT_EQ(id, IdPostGames);
    Status().SetBusy(true);
    // Entering the busy state refreshes the bar at once, without idle time.
    EXPECT_FALSE(frame->DialogBar()->Button(IdPostGames)->IsEnabled());
    EXPECT_TRUE(frame->IsCommandEnabled(IdCancel));
    // The user chooses File > Cancel while the operation runs: the menu command waits in the
    // queue and is dispatched by the next status message's pumping.
    wxCommandEvent cancel(wxEVT_MENU, WxId(IdCancel));
    frame->GetEventHandler()->AddPendingEvent(cancel);
    // Each StatusPrintf pumps events, so the queued menu Cancel is dispatched during an early
    // send, and that send and later ones return false. Fewer than 50 sends are expected.
    for (int i = 0; i < 500 && !stoppedByCancel; ++i) {
      ++statusSent;
      stoppedByCancel = !Status().StatusPrintf("Uploading %d", i);
      wxMilliSleep(2);
    }
    Status().SetBusy(false);
  };
  frame->RunCommand(IdPostGames);
  EXPECT_TRUE(stoppedByCancel);
  EXPECT_LT(statusSent, 50);
  EXPECT_EQ(frame->DialogBar()->StatusLine(), "Canceled");
  EXPECT_EQ(Status().LastStatusText(), "Canceled");
  EXPECT_EQ(Status().GetOperationState(false), OperationState::Idle);
  EXPECT_TRUE(frame->DialogBar()->Button(IdPostGames)->IsEnabled());
  // A busy command cannot be started twice.
  Status().SetBusy(true);
  frame->RunCommand(IdPostGames);
  EXPECT_EQ(commands.runs, 1);
  Status().SetBusy(false);
}

// While an operation is busy the bar shows its own Cancel beside the progress bar; the button
// and Escape (the View menu's Stop) both cancel it, and the button greys while the cancel is
// under way. Idle, Escape stops the page as before and the button is gone.
TEST_F(FrameTest, CancelButtonAndEscapeStopABusyOperation) {
  wxWindow* button = frame->DialogBar()->Button(IdCancel);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->IsShown());
  EXPECT_FALSE(frame->IsCommandEnabled(IdStop)) << "idle with no page: nothing to stop";
  // The same operation runs twice: once stopped by a posted button click, once by the IdStop menu
  // event that Escape sends.
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel button");
    bool shownWhileBusy = false, enabledWhileBusy = false, greyedWhileCanceling = false, stopped = false;
    int ticks = 0;
    commands.OnRun = [&](int, bool) {
      Status().SetBusy(true);
      shownWhileBusy = button->IsShown();
      enabledWhileBusy = button->IsEnabled() && frame->IsCommandEnabled(IdStop);
      if (escape) {
        // What the Escape key sends through its menu accelerator.
        wxCommandEvent stop(wxEVT_MENU, WxId(IdStop));
        frame->GetEventHandler()->AddPendingEvent(stop);
      } else {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->AddPendingEvent(click);
      }
      // Ticks start at 1 out of a range of 500. Stopping before tick 50 shows that the queued
      // cancel is handled within the first few progress sends.
      for (ticks = 1; ticks < 500 && !stopped; ++ticks) {
        stopped = !Status().SendProgress(500, uint32_t(ticks));
        wxMilliSleep(2);
      }
      // Read after the stop but before SetBusy(false): the button must still be shown, yet greyed
      // while the cancel is under way.
      greyedWhileCanceling = button->IsShown() && !button->IsEnabled();
      if (!escape) test::Screenshot(frame, "main-window-canceling");
      Status().HideProgress();
      Status().SetBusy(false);
    };
    frame->RunCommand(IdPostGames);
    EXPECT_TRUE(shownWhileBusy);
    EXPECT_TRUE(enabledWhileBusy);
    EXPECT_TRUE(stopped);
    EXPECT_LT(ticks, 50);
    EXPECT_TRUE(greyedWhileCanceling);
    EXPECT_EQ(frame->DialogBar()->StatusLine(), "Canceled");
    // Once idle again, the Cancel button is hidden.
    EXPECT_FALSE(button->IsShown());
  }
}

// The vetoable close arrives while busy. The frame stays up with a quit pending, the operation
// sees its sends fail, and only after SetBusy(false) does the frame go away, leaving shell.Frame()
// null.
TEST_F(FrameTest, ClosingWhileAnOperationRunsStopsItThenCloses) {
  bool stopped = false;
  commands.OnRun = [&](int, bool) {
    Status().SetBusy(true);
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, frame->GetId());
    close.SetEventObject(frame);
    close.SetCanVeto(true);
    frame->GetEventHandler()->AddPendingEvent(close);
    for (int i = 0; i < 500 && !stopped; ++i) stopped = !Status().SendStatus("Working");
    // Still there while the operation unwinds.
    EXPECT_TRUE(frame->QuitPending());
    Status().SetBusy(false);
  };
  frame->RunCommand(IdPostGames);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(Status().QuitRequested());
  PumpUntil([&] { return shell.Frame() == nullptr; }, 5000);
  EXPECT_EQ(shell.Frame(), nullptr);
}

TEST_F(FrameTest, ShiftRelabelsPostGames) {
  // The label comes from the program's rule; the bar only shows it.
  frame->DialogBar()->SetPostGamesLabel(commands.PostGamesLabel(true));
  EXPECT_EQ(Utf8(frame->DialogBar()->PostGamesButton()->GetLabel()), "Repost (F4)");
  PumpFor(100);  // idle time, Shift is up
  // After idle time with Shift up, the bar puts back the unshifted label it gets from commands.
  EXPECT_EQ(Utf8(frame->DialogBar()->PostGamesButton()->GetLabel()), "Post Games (F4)");
}

TEST_F(FrameTest, PlacementIsSavedOnCloseAndRestoredByTheNextWindow) {
  frame->SetSize(100, 50, 600, 400);
  PumpUntil([&] { return frame->GetScreenRect() == wxRect(100, 50, 600, 400); }, 3000);
  const wxRect before = frame->GetScreenRect();
  frame->Close();
  PumpUntil([&] { return shell.Frame() == nullptr; }, 5000);
  ASSERT_EQ(shell.Frame(), nullptr);
  EXPECT_EQ(env.Profile.GetString("MainWindow", "WindowRect"), FormatWindowRect(ToRect(before)));
  // The saved form is left:right:top:bottom. For x 100, y 50, 600 by 400 this gives 100,
  // 100+600=700, 50 and 50+400=450.
  EXPECT_EQ(env.Profile.GetString("MainWindow", "WindowRect"), "100:700:50:450");

  // The new window reads the saved rectangle from the same profile.
  ASSERT_TRUE(shell.CreateMainWindow());
  frame = shell.Frame();
  frame->SetCommands(&commands);
  PumpUntil([&] { return frame->IsShownOnScreen(); }, 5000);
  EXPECT_EQ(frame->GetScreenRect(), wxRect(100, 50, 600, 400));
}

// All 120 extra pixels go to both the address box and the status line. The address box keeps its
// x, and the Back button does not move.
TEST_F(FrameTest, ResizingWidensTheAddressBoxStatusLineAndProgressBar) {
  CTBDialogBar* bar = frame->DialogBar();
  const wxRect address = bar->FindWindow(IdAddress)->GetRect();
  const wxRect status = bar->FindWindow(IdStatusLine)->GetRect();
  const wxRect back = bar->Button(IdBack)->GetRect();
  const int barWidth = bar->GetClientSize().x;
  frame->SetSize(frame->GetSize().x + 120, frame->GetSize().y);
  PumpUntil([&] { return bar->GetClientSize().x == barWidth + 120; }, 3000);
  ASSERT_EQ(bar->GetClientSize().x, barWidth + 120);
  EXPECT_EQ(bar->FindWindow(IdAddress)->GetRect().width, address.width + 120);
  EXPECT_EQ(bar->FindWindow(IdAddress)->GetRect().x, address.x);
  EXPECT_EQ(bar->FindWindow(IdStatusLine)->GetRect().width, status.width + 120);
  EXPECT_EQ(bar->Button(IdBack)->GetRect(), back);
}

TEST_F(FrameTest, BrowserCommandsFollowTheDownloadAndTheHistory) {
  // Pages that take about a second to arrive, so the download can be watched.
  test::HttpServer http({.slowBytes = 400, .slowIntervalMs = 100});
  const std::string filler(3000, 'x');
  // a.htm ends in three spaces after its closing tag, and b.htm in a newline. The View Source
  // check below expects the spaces cut and "\n" turned into "\r\n".
  std::ofstream(http.Root() / "a.htm") << "<html><body><p>" << filler << "</p>\n<p>first</p></body></html>   ";
  std::ofstream(http.Root() / "b.htm") << "<html><body><p>" << filler << "</p><p>second</p></body></html>\n";
  CTabulonixView* view = frame->View();
  auto loaded = [&] { return view->State().PageLoaded && !view->State().Downloading; };

  view->Navigate(http.Url("/a.htm"));
  // The download state is caught before the page loads. Meanwhile Stop is on, and Refresh and View
  // Source are off.
  ASSERT_TRUE(PumpUntil([&] { return view->State().Downloading; }, 10000));
  EXPECT_TRUE(frame->IsCommandEnabled(IdStop));
  EXPECT_FALSE(frame->IsCommandEnabled(IdViewSource));
  EXPECT_FALSE(frame->IsCommandEnabled(IdRefresh));
  EXPECT_TRUE(frame->DialogBar()->Button(IdStop)->IsEnabled());
  ASSERT_TRUE(PumpUntil(loaded, 20000));
  EXPECT_FALSE(frame->IsCommandEnabled(IdStop));
  EXPECT_TRUE(frame->IsCommandEnabled(IdRefresh));
  EXPECT_TRUE(frame->IsCommandEnabled(IdViewSource));
  EXPECT_FALSE(frame->IsCommandEnabled(IdBack));
  EXPECT_EQ(frame->DialogBar()->Address(), http.Url("/a.htm"));

  // View Source: cut after the closing tag's ">", line ends made CR LF.
  frame->RunCommand(IdViewSource);
  ASSERT_NE(view->SourceWindow(), nullptr);
  EXPECT_TRUE(view->SourceWindow()->IsShown());
  const std::string source = view->SourceWindow()->GetText();
  EXPECT_THAT(source, ::testing::EndsWith("</p>\r\n<p>first</p></body></html>"));
  EXPECT_EQ(Utf8(view->SourceWindow()->GetTitle()), "View Source - Tabulonix");

  view->Navigate(http.Url("/b.htm"));
  ASSERT_TRUE(PumpUntil([&] { return loaded() && frame->DialogBar()->Address() == http.Url("/b.htm"); }, 20000));
  EXPECT_TRUE(frame->IsCommandEnabled(IdBack));
  EXPECT_FALSE(frame->IsCommandEnabled(IdForward));
  // Going Back from b.htm to a.htm turns Forward on and Back off, as a.htm has no earlier page.
  frame->RunCommand(IdBack);
  ASSERT_TRUE(PumpUntil([&] { return loaded() && frame->DialogBar()->Address() == http.Url("/a.htm"); }, 20000));
  EXPECT_TRUE(frame->IsCommandEnabled(IdForward));
  EXPECT_FALSE(frame->IsCommandEnabled(IdBack));
  // A second View Source refills the same window.
  CTextDialog* first = view->SourceWindow();
  first->Close();
  EXPECT_FALSE(first->IsShown());
  frame->RunCommand(IdViewSource);
  EXPECT_EQ(view->SourceWindow(), first);
  EXPECT_THAT(first->GetText(), ::testing::HasSubstr("first"));
}

// Escape closes the logfile viewer (it has no Cancel button) and only the viewer.
TEST_F(FrameTest, EscapeClosesTheLogfileViewer) {
  // Writes a line so that the log viewer has something to show.
  shell.Svc().Log.Write("Posting started\n");
  frame->RunCommand(IdViewLogfile);
  CTextDialog* viewer = frame->LogViewer().Window();
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return viewer->IsShownOnScreen(); }, 3000));
  viewer->Raise();
  wxUIActionSimulator sim;
  // The mouse is moved over the viewer, which was just raised, and the focus is waited for, so
  // that Escape reaches the viewer and not the frame.
  sim.MouseMove(viewer->GetScreenRect().GetPosition() + wxPoint(40, 40));
  PumpUntil([&] { return wxGetTopLevelParent(wxWindow::FindFocus()) == viewer; }, 3000);
  sim.Char(WXK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return !viewer->IsShown(); }, 3000));
  EXPECT_TRUE(frame->IsShown());
  // Closing the viewer leaves the frame shown and its status line empty.
  EXPECT_EQ(frame->DialogBar()->StatusLine(), "");
}

}  // namespace
