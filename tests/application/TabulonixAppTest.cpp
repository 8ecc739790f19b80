/*
 * Tests CTabulonixApp inside a TestEnv: the converter version check and when it runs, which
 * commands are enabled for the busy state and the setup, the Post Games label, opening or making a
 * setup document named at start, a canceled Save As of an untitled setup, and deleting temporary
 * files at exit. The converter is found through the TABULONIX_DEALWRIGHT variable, which the tests
 * point at a fake script or at a missing path. Every error is seen as a recorded message box.
 */
#include "application/TabulonixApp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "TestEnv.h"
#include "dialogs/SetupModel.h"
#include "documents/SetupDocument.h"
#include "platform/Errors.h"
#include "records/Setup.h"
#include "status/StatusChannel.h"

using namespace tx;
using ::testing::HasSubstr;

namespace {

// A converter stand-in that only answers the version question.
std::string FakeDealwright(test::TestEnv& env, const std::string& version) {
  // The script prints a line ending in the given version, and owner_all makes it executable so the
  // app can run it.
  auto path = env.WriteFile("bin/dealwright-" + version, "#!/bin/sh\necho \"Dealwright " + version + "\"\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path.string();
}

}  // namespace

TEST(TabulonixApp, DealwrightCheckNeedsVersion521) {
  test::TestEnv env;
  struct Case {
    std::string version;  // empty: TABULONIX_DEALWRIGHT names no program
    bool starts;
    std::string shown;
  };
  // Versions just below, at and above 5.21. Only the last two start, and the shown version is the
  // full string the script printed.
  for (const Case& c : {Case{"5.20.9.9", false, "5.20.9.9"}, Case{"5.21.0.0", true, ""}, Case{"5.22.3.0", true, ""},
                        Case{"", false, ""}}) {
    // An empty version points the variable at a path that does not exist.
    test::ScopedEnv dw("TABULONIX_DEALWRIGHT",
                       c.version.empty() ? (env.Root() / "missing").string() : FakeDealwright(env, c.version));
    // The Ui is cleared so each case counts only its own box.
    env.Ui.Clear();
    CTabulonixApp app(env.Svc);
    EXPECT_EQ(app.CheckDealwright(), c.starts) << c.version;
    if (c.starts) {
      EXPECT_EQ(env.Ui.BoxCount(), 0u);
    } else {
      ASSERT_EQ(env.Ui.BoxCount(), 1u);
      const std::string text = env.Ui.LastBox().Text;
      EXPECT_EQ(env.Ui.LastBox().Icon, MbIcon::Error);
      if (c.version.empty()) {
        // Not an old version: the place looked at is named.
        EXPECT_THAT(text, HasSubstr("Dealwright cannot be run from " + (env.Root() / "missing").string() +
                                    " (where TABULONIX_DEALWRIGHT points)"));
        continue;
      }
      EXPECT_THAT(text, HasSubstr("Dealwright update required.\r\n\r\nYour version: " + c.shown + "\r\n"));
      EXPECT_THAT(text, HasSubstr("Minimum version required: 5.21\r\n"));
    }
  }
}

// A BridgeWebs club never converts: no converter is needed to start. A website posting checks
// for it before anything else, even when the program started with a BridgeWebs setup.
TEST(TabulonixApp, ConverterCheckedWhenAWebsitePostingNeedsIt) {
  test::TestEnv env;
  const std::string missing = (env.Root() / "missing").string();
  test::ScopedEnv dw("TABULONIX_DEALWRIGHT", missing);
  CTabulonixApp app(env.Svc);
  // InitData with no document gives an untitled setup.
  ASSERT_TRUE(app.InitData(std::nullopt));
  // With the IsBridgeWebs flag set, the check passes even though the converter path is missing.
  app.Setup().SetFlag(setupflag::IsBridgeWebs, true);
  EXPECT_TRUE(app.CheckDealwright());
  EXPECT_EQ(env.Ui.BoxCount(), 0u);

  app.Setup().SetFlag(setupflag::IsBridgeWebs, false);
  // Once the flag is cleared, posting needs the converter, so the run fails with one box naming
  // the path.
  EXPECT_EQ(app.RunPostGames(PostMode::PostNew), OperationResult::ResultFailed);
  ASSERT_EQ(env.Ui.BoxCount(), 1u);
  EXPECT_THAT(env.Ui.LastBox().Text, HasSubstr("Dealwright cannot be run from " + missing));
  EXPECT_LT(app.LastRun().Confirmed, 0);  // stopped before looking for score files

  // Once the converter is there, the check passes and is not repeated.
  test::ScopedEnv good("TABULONIX_DEALWRIGHT", FakeDealwright(env, "5.21.0.0"));
  // With the good script, EnsureDealwright succeeds and the following check adds no box, so the
  // count stays at the earlier single box.
  EXPECT_TRUE(app.EnsureDealwright());
  EXPECT_TRUE(app.CheckDealwright());
  EXPECT_EQ(env.Ui.BoxCount(), 1u);
}

TEST(TabulonixApp, CommandUpdateRulesFollowTheBusyStateAndTheSetup) {
  test::TestEnv env;
  CTabulonixApp app(env.Svc);
  ASSERT_TRUE(app.InitData(std::nullopt));
  EXPECT_TRUE(app.IsCommandEnabled(CommandId::PostGames));
  EXPECT_FALSE(app.IsCommandEnabled(CommandId::Cancel));
  EXPECT_TRUE(app.IsCommandEnabled(CommandId::CreateIndex));
  EXPECT_FALSE(app.IsCommandEnabled(CommandId::PublishIndex));  // no index made yet
  EXPECT_FALSE(app.IsCommandEnabled(CommandId::EraseHistory));  // empty history
  // PublishIndex follows IndexCreated and EraseHistory follows a non-empty history; the
  // IsBridgeWebs flag then turns off all three index commands.
  app.Index().IndexCreated = true;
  EXPECT_TRUE(app.IsCommandEnabled(CommandId::PublishIndex));
  app.History().Add(CScoreFile{});
  EXPECT_TRUE(app.IsCommandEnabled(CommandId::EraseHistory));
  app.Setup().SetFlag(setupflag::IsBridgeWebs, true);
  EXPECT_FALSE(app.IsCommandEnabled(CommandId::CreateIndex));
  EXPECT_FALSE(app.IsCommandEnabled(CommandId::IndexWebsite));
  EXPECT_FALSE(app.IsCommandEnabled(CommandId::PublishIndex));

  // Busy disables every command that starts work or changes data and enables Cancel. OnCancel
  // returns true once and logs the cancel.
  env.Status.SetBusy(true);
  for (CommandId id : {CommandId::PostGames, CommandId::Post, CommandId::Repost, CommandId::Setup, CommandId::New,
                       CommandId::Open, CommandId::SaveAs, CommandId::EraseHistory})
    EXPECT_FALSE(app.IsCommandEnabled(id)) << int(id);
  EXPECT_TRUE(app.IsCommandEnabled(CommandId::Cancel));
  EXPECT_TRUE(app.OnCancel());
  EXPECT_FALSE(app.IsCommandEnabled(CommandId::Cancel));  // not again while canceling
  EXPECT_THAT(env.LogLines(), testing::Contains("User Canceled"));
  env.Status.SetBusy(false);
  // When not busy, cancel does nothing and returns false.
  EXPECT_FALSE(app.OnCancel());
}

TEST(TabulonixApp, PostGamesLabelWhileShiftIsHeld) {
  EXPECT_EQ(CTabulonixApp::PostGamesLabel(false), "Post Games (F4)");
  EXPECT_EQ(CTabulonixApp::PostGamesLabel(true), "Repost (F4)");
  // With Post passed as the label, Shift gives "Repost " with a trailing space.
  EXPECT_EQ(CTabulonixApp::PostGamesLabel(true, "Post"), "Repost ");
}

// A setup document named at start that is not there: an error naming it (a mistyped name must
// not start an empty setup), unless the command is one that makes it.
TEST(TabulonixApp, SetupFileThatDoesNotExistIsAnErrorUnlessMadeOnPurpose) {
  test::TestEnv env;
  const auto path = env.Root() / "new club.tsu";
  {
    CTabulonixApp app(env.Svc);
    // InitData fails and creates no file for a path that is missing.
    EXPECT_FALSE(app.InitData(path));
    EXPECT_EQ(env.Ui.LastBox().Text, "The setup document " + path.string() + " does not exist.");
    EXPECT_EQ(env.Ui.LastBox().Icon, MbIcon::Error);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  {
    CTabulonixApp app(env.Svc);
    // The second argument lets the document be made. No file exists until a change is applied, and
    // ApplySetup then saves the document in place without asking Save As.
    ASSERT_TRUE(app.InitData(path, true));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(app.Document().GetTitle(), "new club.tsu");
    CSetupModel model(app.Setup(), 0);
    std::string error;
    ASSERT_TRUE(model.SetByName("FtpUser", "club", error)) << error;
    bool saved = false;
    EXPECT_EQ(app.ApplySetup(model, &saved), 1);
    EXPECT_TRUE(saved);
    EXPECT_EQ(env.Ui.SaveFileQuestions().size(), 0u);  // no Save As question
  }
  ASSERT_TRUE(std::filesystem::exists(path));
  // A fresh app opening the same path reads back the user set before.
  CTabulonixApp again(env.Svc);
  ASSERT_TRUE(again.InitData(path));
  EXPECT_EQ(again.Setup().FtpUser, "club");
}

TEST(TabulonixApp, UntitledSetupChangesAreNotSavedWhenSaveAsIsCanceled) {
  test::TestEnv env;
  CTabulonixApp app(env.Svc);
  ASSERT_TRUE(app.InitData(std::nullopt));
  CSetupModel model(app.Setup(), 0);
  std::string error;
  ASSERT_TRUE(model.SetByName("FtpUser", "club", error));
  bool saved = true;
  // The untitled setup asks Save As once. With no queued answer the recording Ui answers Cancel,
  // so saved turns false and the status line says so.
  app.ApplySetup(model, &saved);
  EXPECT_FALSE(saved);
  EXPECT_EQ(env.Ui.SaveFileQuestions().size(), 1u);
  EXPECT_THAT(env.Sink.TextsFor(StatusCode::StatusLine), testing::Contains("Setup: Changes NOT saved"));
}

TEST(TabulonixApp, ExitDeletesTemporaryFilesOnce) {
  test::TestEnv env;
  auto temp = env.WriteFile("tmp/TBw1234.htm", "page");
  {
    CTabulonixApp app(env.Svc);
    app.TempPaths().Add(temp);
    app.ExitInstance();
    EXPECT_FALSE(std::filesystem::exists(temp));
    // A second temporary registered after the exit step must survive the app's destruction.
    app.TempPaths().Add(env.WriteFile("tmp/TBw5678.htm", "kept"));
  }  // the destructor does not run the exit step again
  EXPECT_TRUE(std::filesystem::exists(env.Root() / "tmp/TBw5678.htm"));
}
