/*
 * Tests how hand records are found for a score file. HandRecordFilter builds the open-dialog
 * filter, which loses its .lin entry for BridgeWebs. SelectHandRecords searches automatically by
 * session base name and extension order, first beside the score file and then in the last hand
 * record folder, or asks through a scripted UI and stores the chosen folder and filter in the
 * setup. ReadWirelessDatabase shows a dialog when the .bws file cannot be opened, offering a retry
 * with another path and a way to turn the alert off.
 */
#include "scorefile/HandRecords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "scorefile/WirelessDialog.h"

namespace fs = std::filesystem;
using ::testing::StartsWith;
using tx::CScoreFile;
using tx::test::TestEnv;

namespace {

// The score file 140105.aca with section A gives the session base name 140105A, so the searched
// names are 140105A.<ext>; the last hand record folder is the hands subfolder.
struct HandRecords : ::testing::Test {
  TestEnv env;
  tx::CSetup setup;
  CScoreFile record;
  HandRecords() {
    record.Path = (env.Root() / "140105.aca").string();
    record.Section = "A";
    setup.LastHandRecordDirectory = env.Dir("hands").string();
  }
};

TEST_F(HandRecords, FilterHasSixEntriesOrFiveForBridgeWebs) {
  EXPECT_EQ(tx::HandRecordFilter(false),
            "PBN Files (*.pbn)|*.pbn|DOS Duplimate Files (*.dup)|*.dup|Windows Duplimate Files (*.dlm)|*.dlm|"
            "BRI Files (*.bri)|*.bri|BB Online Files (*.lin)|*.lin|All Files (*.*)|*.*||");
  EXPECT_EQ(tx::HandRecordFilter(true).find(".lin"), std::string::npos);
  EXPECT_EQ(tx::HandRecordFilterCount(false), 6);
  EXPECT_EQ(tx::HandRecordFilterCount(true), 5);
}

// With the BridgeWebs flag set, a .lin file is no longer accepted. When both .dlm and .bri exist,
// .dlm is chosen, so .dlm comes earlier in the search order.
TEST_F(HandRecords, AutomaticSearchInTableOrder) {
  env.WriteFile("hands/140105A.lin", "x");
  EXPECT_TRUE(tx::SelectHandRecords(record, env.Svc, setup, true));
  EXPECT_EQ(fs::path(record.HandRecordPath).filename(), "140105A.lin");
  record.HandRecordPath.clear();
  setup.SetFlag(tx::setupflag::IsBridgeWebs, true);
  EXPECT_FALSE(tx::SelectHandRecords(record, env.Svc, setup, true));  // never "lin" here
  env.WriteFile("hands/140105A.dlm", "x");
  env.WriteFile("hands/140105A.bri", "x");
  EXPECT_TRUE(tx::SelectHandRecords(record, env.Svc, setup, true));
  EXPECT_EQ(fs::path(record.HandRecordPath).filename(), "140105A.dlm");
}

// Beside the score file first (session name, then the score file's own name), then the last
// hand record folder.
TEST_F(HandRecords, AutomaticSearchBesideTheScoreFileFirst) {
  // Cases show that any file beside the score file beats the hands folder, and that the session
  // name beats the score file's own name even when its extension comes later. Other folders and
  // .txt files are never searched.
  struct {
    std::vector<const char*> files;
    const char* found;  // relative to the test root; null: none
  } cases[] = {
      {{"hands/140105A.pbn", "140105A.dup"}, "140105A.dup"},
      {{"hands/140105A.pbn", "140105.pbn"}, "140105.pbn"},
      {{"140105.dup", "140105A.lin"}, "140105A.lin"},
      {{"hands/140105A.pbn", "other/140105A.pbn"}, "hands/140105A.pbn"},
      {{"hands/140105.bri"}, "hands/140105.bri"},
      {{"other/140105A.pbn", "140105A.txt"}, nullptr},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh environment so that files from earlier cases cannot be found.
    TestEnv own;
    record.Path = (own.Root() / "140105.aca").string();
    record.HandRecordPath.clear();
    setup.LastHandRecordDirectory = own.Dir("hands").string();
    for (const char* f : c.files) own.WriteFile(f, "x");
    EXPECT_EQ(tx::SelectHandRecords(record, own.Svc, setup, true), c.found != nullptr) << c.files.front();
    if (c.found) {
      EXPECT_EQ(fs::path(record.HandRecordPath), own.Root() / c.found) << c.files.front();
    }
  }
}

// The scripted dialog always returns h.pbn with filter index 2.
TEST_F(HandRecords, InteractiveChoiceUpdatesTheSetup) {
  tx::FileDialogRequest seen;
  fs::path chosen = env.WriteFile("other/h.pbn", "x");
  env.Ui.OnAskOpenFiles = [&](const tx::FileDialogRequest& r) {
    seen = r;
    return tx::FileDialogResult{true, {chosen.string()}, 2};
  };
  struct {
    uint32_t stored;
    bool bridgeWebs;
    int shown;
    const char* ext;
  } cases[] = {{0, false, 1, "pbn"}, {6, false, 6, ""}, {6, true, 0, ""}, {2, true, 2, "dup"}};
  for (auto& c : cases) {
    setup.LastHandRecordFilterIndex = c.stored;
    setup.SetFlag(tx::setupflag::IsBridgeWebs, c.bridgeWebs);
    record.HandRecordPath.clear();
    ASSERT_TRUE(tx::SelectHandRecords(record, env.Svc, setup, false));
    EXPECT_EQ(seen.FilterIndex, c.shown) << c.stored;
    EXPECT_EQ(seen.DefaultExtension, c.ext) << c.stored;
  }
  // The title uses the session base name and the section.
  EXPECT_EQ(seen.Title, "Select Hand Records - 140105A - Section A");
  EXPECT_EQ(fs::path(seen.InitialFolder), env.Root());  // the score file's folder
  EXPECT_EQ(record.HandRecordPath, chosen.string());
  EXPECT_EQ(setup.LastHandRecordDirectory, chosen.parent_path().string());
  EXPECT_EQ(setup.LastHandRecordFilterIndex, 2u);

  // With no handler the dialog counts as Cancel. The function returns false and leaves both the
  // path and the stored filter index unchanged.
  env.Ui.OnAskOpenFiles = nullptr;  // Cancel
  setup.LastHandRecordFilterIndex = 4;
  EXPECT_FALSE(tx::SelectHandRecords(record, env.Svc, setup, false));
  EXPECT_EQ(record.HandRecordPath, chosen.string());
  EXPECT_EQ(setup.LastHandRecordFilterIndex, 4u);
}

// With the alert on, a missing 140105A.bws makes the dialog appear once. Answering TryAgain with
// another file reads that file's two bytes and returns 0.
TEST_F(HandRecords, WirelessDatabaseDialog) {
  setup.SetFlag(tx::setupflag::AlertNoBws, true);
  record.Event = "Thursday Pairs";
  record.DateText = "Jan 5 2014";
  int saves = 0;
  fs::path other = env.WriteFile("elsewhere.bws", "db");
  int shown = 0;
  env.Ui.OnWirelessDatabase = [&](tx::CWirelessDialogModel& m) {
    ++shown;
    EXPECT_TRUE(m.IsWarning());
    EXPECT_THAT(m.Message, StartsWith("Unable to open wireless scoring system database: "));
    // The question names the game it is about.
    EXPECT_THAT(m.Message, ::testing::EndsWith("\r\n\r\nGame: 140105.aca, Thursday Pairs, Jan 5 2014, section A"));
    EXPECT_EQ(fs::path(m.Path).filename(), "140105A.bws");
    m.TryAgain(other.string());
    return tx::WirelessAnswer::TryAgain;
  };
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  std::string path;
  EXPECT_EQ(tx::ReadWirelessDatabase(
                record, env.Svc, setup, [&] { ++saves; }, data, size, path),
            0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(path, other.string());

  tx::CWirelessDialogModel m(setup, [&] { ++saves; });
  // After two clicks the alert is off, and the save callback has run once per click.
  m.ClickDoNotShow();
  m.ClickDoNotShow();
  EXPECT_FALSE(setup.AlertNoBws());
  EXPECT_EQ(saves, 2);
  fs::remove(other);
  // With the alert off and the file gone, the error code comes back without any dialog.
  EXPECT_EQ(tx::ReadWirelessDatabase(record, env.Svc, setup, {}, data, size, path), int32_t(0x80070002u));
  EXPECT_EQ(shown, 1);  // no alert any more
}

}  // namespace
