// The status sink over the window: texts from worker threads arrive later than texts sent on
// the window's own thread, and must never overwrite a newer one.
#include <gtest/gtest.h>

#include <thread>

#include "WxTest.h"
#include "apps/desktop/StatusWindow.h"

using namespace tx;
using namespace tx::wxui;

namespace {

struct RecordingWindow : IStatusWindow {
  std::string Line, Main;
  void ShowStatusText(StatusCode code, const std::string& text) override {
    if (code == StatusCode::StatusLine) Line = text;
    if (code == StatusCode::Main) Main = text;
  }
  void ShowProgress(bool, uint32_t, uint32_t) override {}
  void UpdateCommands() override {}
  bool TakeQuitRequest() override { return false; }
};

TEST(StatusSink, AWorkersQueuedTextNeverCoversALaterOne) {
  CWxStatusSink sink;
  RecordingWindow window;
  sink.Attach(&window);
  // The worker's text is queued for the window's thread; the summary, sent after it on the
  // window's thread, is shown at once and must stay.
  std::thread worker([&] { sink.OnStatusText(StatusCode::StatusLine, "Receiving reply"); });
  worker.join();
  sink.OnStatusText(StatusCode::StatusLine, "Post Games succeeded: 1 score file");
  sink.OnStatusText(StatusCode::Main, "Ready");
  test::PumpFor(200);
  EXPECT_EQ(window.Line, "Post Games succeeded: 1 score file");
  EXPECT_EQ(window.Main, "Ready");

  // A worker's text that is the newest still shows, and panes do not hold each other back.
  std::thread later([&] {
    sink.OnStatusText(StatusCode::StatusLine, "Uploading");
    sink.OnStatusText(StatusCode::Main, "Connected to server");
  });
  later.join();
  EXPECT_TRUE(test::PumpUntil([&] { return window.Line == "Uploading"; }, 3000));
  EXPECT_EQ(window.Main, "Connected to server");
  sink.Attach(nullptr);
}

}  // namespace
