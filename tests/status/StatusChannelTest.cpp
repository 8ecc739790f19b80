/*
 * Exercises CStatusChannel against a CRecordingSink that records every text, progress call, pump
 * and command refresh. The tests drive the busy count with SetBusy and inject cancels and quits
 * through the sink's pump hooks. They check that a pending cancel makes sends answer false and
 * puts "Canceled" in the status line. Worker-thread tests show that sends from another thread do
 * not pump, while WaitForThread and WaitUntil keep pumping on the calling thread until the worker
 * ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestEnv.h"
#include "status/StatusChannel.h"
#include "testing/RecordingSink.h"

namespace tx {

using Texts = std::vector<std::string>;

// The code chooses the target: Main, 1 for Network, StatusPrintf for the status line and
// ShowAddress for the address. Codes 7 and -1 reach no target, so six sends record four texts, yet
// each send still pumps.
TEST(StatusChannel, CodesChooseTheTargetAndStatusLineIsKept) {
  CRecordingSink sink;
  CStatusChannel ch(&sink);
  EXPECT_TRUE(ch.SendStatus("main", StatusCode::Main));
  EXPECT_TRUE(ch.SendStatus("net", 1));
  EXPECT_TRUE(ch.StatusPrintf("Posting %d of %d", 1, 3));
  EXPECT_TRUE(ch.ShowAddress("http://club.example/"));
  EXPECT_TRUE(ch.SendStatus("hidden", 7));
  EXPECT_TRUE(ch.SendStatus("hidden too", -1));
  EXPECT_EQ(sink.TextsFor(StatusCode::Main), Texts{"main"});
  EXPECT_EQ(sink.TextsFor(StatusCode::Network), Texts{"net"});
  EXPECT_EQ(sink.TextsFor(StatusCode::StatusLine), Texts{"Posting 1 of 3"});
  EXPECT_EQ(sink.TextsFor(StatusCode::Address), Texts{"http://club.example/"});
  EXPECT_EQ(sink.Texts().size(), 4u);
  EXPECT_EQ(ch.LastStatusText(), "Posting 1 of 3");
  EXPECT_GE(sink.PumpCount(), 6);  // every message pumps
  ch.SetSink(nullptr);
  // Once the sink is detached, LastStatusText answers falsy even though a status line was sent
  // earlier.
  EXPECT_FALSE(ch.LastStatusText());  // no main window, no last status
}

TEST(StatusChannel, CancelReplacesTheNextTextWithCanceled) {
  CRecordingSink sink;
  CStatusChannel ch(&sink);
  // Outside SetBusy(true) there is no operation to cancel, so the request is refused.
  EXPECT_FALSE(ch.RequestCancel());  // nothing runs: Cancel is not available
  ch.SetBusy(true);
  EXPECT_TRUE(ch.SendStatus("Uploading"));
  ch.SendStatus("Canceling...");  // what the Cancel command shows
  EXPECT_TRUE(ch.RequestCancel());
  // Only the first request counts; a second one while already Canceling answers false.
  EXPECT_FALSE(ch.RequestCancel());  // already canceling
  EXPECT_EQ(ch.GetOperationState(false), OperationState::Canceling);
  // The first send after the cancel answers false. The sink gets the given text followed by
  // "Canceled", which becomes the last status line.
  EXPECT_FALSE(ch.SendStatus("Next step"));
  EXPECT_EQ(sink.TextsFor(StatusCode::StatusLine), (Texts{"Uploading", "Canceling...", "Next step", "Canceled"}));
  EXPECT_EQ(ch.LastStatusText(), "Canceled");
  // Code 7 shows nothing, but still answers with the pending cancel.
  sink.Clear();
  // Each send while canceling writes "Canceled" to the status line again, even for code 7 whose
  // own text goes nowhere.
  EXPECT_FALSE(ch.SendStatus("invisible", 7));
  EXPECT_EQ(sink.TextsFor(StatusCode::StatusLine), Texts{"Canceled"});
  // Progress show and hide still reach the sink with their values, but both answer false while the
  // cancel is pending.
  EXPECT_FALSE(ch.SendProgress(10, 5));
  EXPECT_FALSE(ch.HideProgress());
  ASSERT_EQ(sink.ProgressCalls().size(), 2u);
  EXPECT_TRUE(sink.ProgressCalls()[0].Show);
  EXPECT_EQ(sink.ProgressCalls()[0].Upper, 10u);
  EXPECT_EQ(sink.ProgressCalls()[0].Pos, 5u);
  EXPECT_FALSE(sink.ProgressCalls()[1].Show);
  // Leaving the operation forgets the cancel.
  ch.SetBusy(false);
  // Dropping the busy count to zero clears the cancel, so sends answer true again.
  EXPECT_EQ(ch.GetOperationState(false), OperationState::Idle);
  EXPECT_TRUE(ch.SendStatus("Ready"));
}

// The closing words of a canceled operation stay in the status line while it winds down,
// and the next operation shows its texts again.
TEST(StatusChannel, ClosingWordsOfACanceledOperationStay) {
  CRecordingSink sink;
  CStatusChannel ch(&sink);
  ch.SetBusy(true);
  EXPECT_TRUE(ch.RequestCancel());
  // The closing summary takes the place of "Canceled". Later sends during the wind-down answer
  // false without recording anything, so the summary stays.
  ch.SendClosingStatus("Post Games canceled: 0 score files posted, 1 not posted (a.txt).");
  EXPECT_FALSE(ch.SendStatus("Closing connection"));
  EXPECT_EQ(sink.TextsFor(StatusCode::StatusLine),
            Texts{"Post Games canceled: 0 score files posted, 1 not posted (a.txt)."});
  EXPECT_EQ(ch.LastStatusText(), "Post Games canceled: 0 score files posted, 1 not posted (a.txt).");
  // The closing words last only until the operation ends, so a fresh SetBusy(true) shows texts
  // again.
  ch.SetBusy(false);
  ch.SetBusy(true);
  EXPECT_TRUE(ch.SendStatus("Uploading"));
  EXPECT_EQ(ch.LastStatusText(), "Uploading");
  ch.SetBusy(false);
}

TEST(StatusChannel, BusyStateNestsAndNeverGoesNegative) {
  CRecordingSink sink;
  CStatusChannel ch(&sink);
  // An unmatched SetBusy(false) is clamped at zero and triggers no refresh.
  ch.SetBusy(false);  // without a matching SetBusy(true)
  EXPECT_EQ(ch.BusyCount(), 0);
  EXPECT_EQ(ch.GetOperationState(false), OperationState::Idle);
  EXPECT_EQ(sink.RefreshCount(), 0);
  ch.SetBusy(true);
  ch.SetBusy(true);
  EXPECT_EQ(ch.BusyCount(), 2);
  // Refreshes happen only when the count goes from 0 to 1 or from 1 to 0. Two entries and two
  // exits therefore give exactly two refreshes.
  EXPECT_EQ(sink.RefreshCount(), 1);  // only the outermost entry changes the commands
  ch.RequestCancel();
  ch.SetBusy(false);
  // The cancel belongs to the whole nest and lasts until the outermost exit.
  EXPECT_EQ(ch.GetOperationState(false), OperationState::Canceling);  // the outer one still runs
  ch.SetBusy(false);
  EXPECT_EQ(ch.GetOperationState(false), OperationState::Idle);
  EXPECT_EQ(sink.RefreshCount(), 2);
  // A further stray exit keeps the count at zero, so the next entry gives exactly 1.
  ch.SetBusy(false);
  ch.SetBusy(true);
  EXPECT_EQ(ch.BusyCount(), 1);
  EXPECT_EQ(ch.GetOperationState(false), OperationState::Busy);
}

TEST(StatusChannel, QuitWhilePumpingCancelsAndIsPostedAgain) {
  CRecordingSink sink;
  CStatusChannel ch(&sink);
  ch.SetBusy(true);
  // The sink reports a quit message during its second pump.
  sink.QuitOnPump(2);
  EXPECT_TRUE(ch.SendStatus("step 1"));
  // The quit seen in this send's pump sets QuitRequested and cancels the running operation. It is
  // also posted back to the sink, so the outer message loop still gets it.
  EXPECT_FALSE(ch.SendStatus("step 2"));  // the quit arrives during this pump
  EXPECT_TRUE(ch.QuitRequested());
  EXPECT_TRUE(sink.QuitPosted());
  EXPECT_EQ(ch.GetOperationState(false), OperationState::Canceling);
  EXPECT_EQ(sink.LastText(StatusCode::StatusLine), "Canceled");
}

TEST(StatusChannel, CancelPressedWhileTheOperationPumps) {
  CRecordingSink sink;
  CStatusChannel ch(&sink);
  ch.SetBusy(true);
  // The user presses Cancel during the third pump, as a window event would.
  sink.SetPumpHook([&] {
    // The cancel made inside the third send's own pump is seen before that send answers. The third
    // StatusPrintf therefore returns false, and the loop counts 2 steps.
    if (sink.PumpCount() == 3) ch.RequestCancel();
  });
  int steps = 0;
  while (ch.StatusPrintf("Step %d", steps + 1)) ++steps;
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(sink.LastText(StatusCode::StatusLine), "Canceled");
}

TEST(StatusChannel, WorkerThreadsReportWithoutPumping) {
  CRecordingSink sink;
  CStatusChannel ch(&sink);
  ch.SetBusy(true);
  std::atomic<int> sent{0};
  CWorkerThread worker([&]() -> uint32_t {
    for (uint32_t i = 0;; ++i) {
      // SendProgress is called from the worker's thread, which does not pump; the false answer is
      // the worker's only sign of the cancel.
      if (!ch.SendProgress(100, i % 100)) return 42;  // sees the cancel through the answer
      ++sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const int pumpsBefore = sink.PumpCount();
  sink.SetPumpHook([&] {
    // The pump hook runs only on the waiting thread inside WaitForThread, so the cancel comes from
    // there once the worker has sent more than 20 updates.
    if (sent > 20) ch.RequestCancel();
  });
  // WaitForThread returns the worker's own exit code once it ends.
  EXPECT_EQ(ch.WaitForThread(worker), 42u);
  EXPECT_GT(sink.PumpCount(), pumpsBefore);  // the wait kept the window served
  EXPECT_GT(sent.load(), 20);
  EXPECT_EQ(ch.GetOperationState(false), OperationState::Canceling);
}

TEST(StatusChannel, WaitForThreadWithoutCancelReturnsTheExitCode) {
  CRecordingSink sink;
  CStatusChannel ch(&sink);
  CWorkerThread worker([]() -> uint32_t {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 7;
  });
  EXPECT_EQ(ch.WaitForThread(worker), 7u);
  CWorkerThread thrower([]() -> uint32_t { throw std::runtime_error("boom"); });
  // A worker that throws yields 1, and a default-constructed CWorkerThread with no work yields 0.
  EXPECT_EQ(ch.WaitForThread(thrower), 1u);
  CWorkerThread never;
  EXPECT_EQ(ch.WaitForThread(never), 0u);
  // After a cancel the wait still lasts until the worker ends by itself.
  ch.SetBusy(true);
  ch.RequestCancel();
  std::atomic<bool> release{false};
  CWorkerThread slow([&]() -> uint32_t {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 3;
  });
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release = true;
  });
  // WaitUntil answers false because a cancel is pending. It still returns only once the predicate
  // holds, about 100 ms later when the releaser lets the worker finish.
  EXPECT_FALSE(ch.WaitUntil([&] { return slow.Finished(); }));
  EXPECT_TRUE(slow.Finished());
  EXPECT_EQ(slow.Join(), 3u);
  releaser.join();
}

TEST(StatusChannel, PumpingOnAWorkerDoesNothing) {
  CRecordingSink sink;
  CStatusChannel ch(&sink);
  sink.QuitOnPump(1);
  std::thread([&] {
    // Pumping from another thread skips the sink, so QuitOnPump(1) never fires and no cancel or
    // quit is recorded.
    ch.PumpMessages();
    EXPECT_TRUE(ch.IsNotCanceled(true));
  }).join();
  EXPECT_EQ(sink.PumpCount(), 0);
  EXPECT_FALSE(ch.QuitRequested());
}

}  // namespace tx
