/*
 * Exercises CSetupModel, an editable copy of a CSetup record. Values go in as text through
 * SetByName and are read back with GetByName. Apply writes the differences into the record, logs
 * one line per change under its section, calls the SaveData hook once and returns the number of
 * changes. The fixture fills a record and supplies hooks that count saves, note index clearing and
 * "encrypt" by copying the text and appending 0xEE, so a stored password can be checked byte for
 * byte. The model's second constructor argument is the opening moment, which Apply stores when
 * PostFilesModifiedAfter is 0.
 */
#include "dialogs/SetupModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "dialogs/SetupFields.h"
#include "platform/LocalTime.h"

using namespace tx;
using ::testing::ElementsAre;

namespace {
struct SetupModelTest : ::testing::Test {
  test::TestEnv env;
  CSetup setup;
  int saves = 0;
  bool indexCleared = false;
  CSetupApplyHooks hooks;
  SetupModelTest() {
    // Nonzero, so the opening moment (5000) given to each model is not counted as a change.
    setup.PostFilesModifiedAfter = 1000;
    setup.WebsiteUrl = "http://Club.example";
    setup.SetFlag(setupflag::ActiveFtp, true);
    // The comma expression counts the save and still reports success to Apply.
    hooks.SaveData = [this] { return ++saves, true; };
    hooks.ClearIndexCreated = [this] { indexCleared = true; };
    // The fake cipher keeps the plain bytes and appends 0xEE, so an emptied password is stored as
    // exactly {0xEE}; the third argument is unused here.
    hooks.Encrypt = [](const std::string& text, std::vector<uint8_t>& block, uint32_t&) {
      block.assign(text.begin(), text.end());
      block.push_back(0xEE);
      return true;
    };
    hooks.MachinePasswordScheme = 7;
  }
};
}  // namespace

TEST_F(SetupModelTest, NothingTouchedNothingSaved) {
  CSetupModel model(setup, 5000);
  // An untouched model matches its record, so Apply returns 0, never calls the save hook and logs
  // nothing, not even "Changes saved".
  EXPECT_EQ(model.Apply(env.Svc, setup, hooks), 0);
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(env.LogLines().empty());
}

TEST_F(SetupModelTest, EachChangeLoggedAndSavedOnce) {
  CSetupModel model(setup, 5000);
  std::string error;
  ASSERT_TRUE(model.SetByName("PassiveFtp", "1", error));
  ASSERT_TRUE(model.SetByName("WebsiteUrl", "http://club.EXAMPLE", error));  // case only
  ASSERT_TRUE(model.SetByName("FtpServer", "WWW.BRIDGEWEBS.COM", error));
  // Three counted changes: the server, the BridgeWebs check that the upper-case server name still
  // turns on, and Passive FTP. The log puts the check right after the server, whatever order the
  // fields were set in.
  EXPECT_EQ(model.Apply(env.Svc, setup, hooks), 3);
  EXPECT_THAT(env.LogLines(),
              ElementsAre("Setup FTP: FTP Server []->[WWW.BRIDGEWEBS.COM]", "Setup FTP: (BridgeWebs?) [0]->[1]",
                          "Setup FTP: Passive FTP [0]->[1]", "Setup: Changes saved"));
  EXPECT_EQ(setup.WebsiteUrl, "http://Club.example");
  // No website field really changed, so the index-created hook is not called.
  EXPECT_FALSE(indexCleared);
  EXPECT_TRUE(setup.PassiveFtp());
  EXPECT_EQ(saves, 1);
}

TEST_F(SetupModelTest, PasswordProtectedAndClearedBoxCountsAsChange) {
  setup.FtpPassword = {1, 2, 3};
  CSetupModel model(setup, 5000);
  // Three stored bytes still show as twelve asterisks.
  EXPECT_EQ(model.Password, "************");
  model.Password.clear();
  // Emptying the mask counts as one change: Apply encrypts the empty text, which gives {0xEE}
  // here, and records the machine's scheme, 7.
  EXPECT_EQ(model.Apply(env.Svc, setup, hooks), 1);
  EXPECT_EQ(setup.FtpPassword, std::vector<uint8_t>{0xEE});
  EXPECT_EQ(setup.FtpPasswordScheme, 7u);
}

TEST_F(SetupModelTest, BadValuesRejectedByName) {
  CSetupModel model(setup, 5000);
  std::string error;
  // Each is refused: a number above 999999, a non-number, a flag other than "0" or "1", month 13,
  // an unknown name, and the password by name.
  for (auto [name, value] : {std::pair{"DaysToIndex", "1000000"},
                             {"DaysToIndex", "x"},
                             {"PassiveFtp", "yes"},
                             {"OldestToIndex", "2014-13-01"},
                             {"NoSuchField", "1"},
                             {"FtpPassword", "x"}})
    EXPECT_FALSE(model.SetByName(name, value, error)) << name << "=" << value;
  // A time field takes date-and-time text, and GetByName gives the same text back.
  ASSERT_TRUE(model.SetByName("PostFilesModifiedAfter", "2014-01-05 08:00:00", error));
  EXPECT_EQ(CSetupModel::GetByName(model.Values, "PostFilesModifiedAfter"), "2014-01-05 08:00:00");
}

TEST_F(SetupModelTest, WebsiteUrlMustBeAWebAddressAndMessagesNameTheField) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"", true},  // not set yet
      {"http://www.harbourbridge.org.uk/", true},
      {"HTTPS://club.example.org", true},
      {"http://127.0.0.1:8080/site/", true},
      {"www.harbourbridge.org.uk", false},
      {"ftp://ftp.harbourbridge.org.uk/", false},
      {"C:\\Club\\web", false},
      {"https://", false},
      {"http:///results", false},
      {"https://www.example.org/my results/", false},
  };
  for (const Case& c : cases) {
    // An empty problem means accepted: the empty URL, either scheme in any case, and an IP with a
    // port pass. A bare host, another scheme, a Windows path, a missing host and a space fail.
    const std::string problem = WebsiteUrlProblem(c.url);
    EXPECT_EQ(problem.empty(), c.ok) << c.url;
    CSetupModel model(setup, 5000);
    std::string error;
    // SetByName runs the same check and, on refusal, reports exactly WebsiteUrlProblem's text, led
    // by the field's label.
    EXPECT_EQ(model.SetByName("WebsiteUrl", c.url, error), c.ok) << c.url;
    if (!c.ok) {
      EXPECT_EQ(error, problem);
      EXPECT_THAT(error, ::testing::StartsWith("Website URL: "));
      EXPECT_THAT(error, ::testing::HasSubstr("https://"));
    }
  }
  CSetupModel model(setup, 5000);
  std::string error;
  EXPECT_FALSE(model.SetByName("DaysToIndex", "1000000", error));
  // Number errors name the label and the inclusive range.
  EXPECT_EQ(error, "Days To Index: enter a whole number between 0 and 999999.");
  // A label can differ from its name. This one equals the Computer section's "Score File
  // Directory", and the log tells the two apart by section prefix.
  EXPECT_EQ(FindSetupField("WebsiteScoreFileDirectory")->Label(), "Score File Directory");
}

TEST_F(SetupModelTest, NewSetupStoresTheOpeningMoment) {
  // A zero time counts as never set, so Apply fills in the opening moment and counts that as the
  // one change.
  setup.PostFilesModifiedAfter = 0;
  CSetupModel model(setup, 5000);
  EXPECT_EQ(model.Apply(env.Svc, setup, hooks), 1);
  EXPECT_EQ(setup.PostFilesModifiedAfter, 5000);
}

// A field added as a table row is settable and readable by name, reaches the record on OK and
// logs one line of its own, naming the old and the new value.
TEST_F(SetupModelTest, EveryTableRowRoundTripsAndLogsOneLineWhenChangedAlone) {
  // Gives Oldest To Index a real date, so the old value in its log line is a real date.
  setup.OldestToIndex = MakeLocalTime(2013, 6, 1, 0, 0, 0);
  for (const SetupField& f : SetupFields()) {
    SCOPED_TRACE(f.Name);
    // Each field works on a fresh copy, so no change leaks into the next round.
    CSetup record = setup;
    CSetupModel model(record, 5000);
    std::string value, was, now;
    switch (f.Kind) {
      case SetupFieldKind::Text:
        // WebsiteUrl must pass the web-address check, so it gets a valid URL; other text fields
        // take "new " plus their name.
        value =
            f.Text == &CSetup::WebsiteUrl ? std::string("https://www.example.org/new/") : std::string("new ") + f.Name;
        was = record.*f.Text, now = value;
        break;
      case SetupFieldKind::Time:
        value = "2014-01-05 08:00:00";
        // Expected texts use the field's own TimeLogFormat, since time fields log in different
        // forms (Oldest To Index shows a date only).
        was = FormatLocalTime(record.*f.Time, f.TimeLogFormat);
        now = FormatLocalTime(MakeLocalTime(2014, 1, 5, 8, 0, 0), f.TimeLogFormat);
        break;
      case SetupFieldKind::Number:
        // The field's maximum checks that the upper bound itself is accepted.
        value = std::to_string(f.Max);
        was = std::to_string(record.*f.Number), now = value;
        break;
      case SetupFieldKind::Flag:
        was = CSetupModel::GetByName(record, f.Name);
        // Flags are toggled from whatever the record holds.
        value = now = was == "1" ? "0" : "1";
        break;
    }
    std::string error;
    ASSERT_TRUE(model.SetByName(f.Name, value, error)) << error;
    EXPECT_EQ(CSetupModel::GetByName(model.Values, f.Name), value);
    // What show prints, set takes back unchanged.
    CSetupModel again(record, 5000);
    ASSERT_TRUE(again.SetByName(f.Name, CSetupModel::GetByName(model.Values, f.Name), error)) << error;
    EXPECT_EQ(CSetupModel::GetByName(again.Values, f.Name), value);

    const size_t before = env.LogLines().size();
    EXPECT_EQ(model.Apply(env.Svc, record, hooks), 1);
    const std::vector<std::string> all = env.LogLines();
    // min keeps the slice start inside the vector if the log came back shorter.
    const std::vector<std::string> lines(all.begin() + std::ptrdiff_t(std::min(before, all.size())), all.end());
    // One change line plus "Changes saved": no field, changed alone, adds a second change line.
    ASSERT_EQ(lines.size(), 2u);
    // rfind at position 0 tests that the line starts with "Setup ".
    EXPECT_EQ(lines[0].rfind("Setup ", 0), 0u) << lines[0];
    EXPECT_THAT(lines[0], ::testing::EndsWith(" [" + was + "]->[" + now + "]"));
    EXPECT_EQ(lines[1], "Setup: Changes saved");
    // Every other field still reads as in the fixture's setup, so Apply wrote only the field that
    // was set.
    for (const SetupField& other : SetupFields())
      EXPECT_EQ(CSetupModel::GetByName(record, other.Name),
                &other == &f ? value : CSetupModel::GetByName(setup, other.Name))
          << other.Name;
  }
}

// Every change at once: the logfile's fixed texts in their fixed order, the BridgeWebs check
// right after the server and the password right after the user.
TEST_F(SetupModelTest, AllChangesLogInTheirFixedOrder) {
  // Nonzero times, so neither field counts as unset and both log real old values.
  setup.PostFilesModifiedAfter = MakeLocalTime(2013, 2, 3, 4, 5, 6);
  setup.OldestToIndex = MakeLocalTime(2012, 7, 8, 9, 10, 11);
  CSetupModel model(setup, 5000);
  std::string error;
  for (auto [name, value] : {std::pair{"ScoreFileDirectory", "/games"},
                             {"PostFilesModifiedAfter", "2014-01-05 08:00:00"},
                             {"HtmlLayout", "h.pbn"},
                             {"PdfLayout", "p.pbn"},
                             {"AutoFillHandRecords", "1"},
                             {"WebsiteUrl", "http://other.example"},
                             {"IndexTemplateFilename", "it.htm"},
                             {"IndexFilename", "index.htm"},
                             {"OldestToIndex", "2014-02-03"},
                             {"DaysToIndex", "30"},
                             {"WebsiteScoreFileDirectory", "results"},
                             {"ScoreFileTemplateFilename", "st.htm"},
                             {"MultiPageIndex", "1"},
                             {"LinkPdfHandRecords", "1"},
                             {"LinkComputerHandRecords", "1"},
                             {"RebuildIndexAfterPosting", "1"},
                             {"AddPhoneViewport", "1"},
                             {"FtpServer", "www.bridgewebs.com"},
                             {"FtpUser", "club"},
                             {"FtpDirectory", "/www"},
                             {"PassiveFtp", "1"},
                             {"UploadToSubdirectories", "1"},
                             {"AlertNoBws", "1"}})
    ASSERT_TRUE(model.SetByName(name, value, error)) << name << ": " << error;
  model.Password = "secret";
  // 23 fields set by name, the password, and the BridgeWebs check turned on by the server make 25
  // changes.
  EXPECT_EQ(model.Apply(env.Svc, setup, hooks), 25);
  // The order is the fixed log order by section (Computer, Website, FTP), not the order of the
  // SetByName calls. The password line says only that it changed.
  EXPECT_THAT(
      env.LogLines(),
      ElementsAre(
          "Setup Computer: Score File Directory [C:\\ACBLSCOR\\GAMEFILE]->[/games]",
          "Setup Computer: Post Files Modified After [02/03/2013 04:05:06]->[01/05/2014 08:00:00]",
          "Setup Computer: HTML Layout []->[h.pbn]", "Setup Computer: PDF Layout []->[p.pbn]",
          "Setup Computer: Automatically fill the hand record field [0]->[1]",
          "Setup Website: Website URL [http://Club.example]->[http://other.example]",
          "Setup Website: Index Template Filename []->[it.htm]", "Setup Website: Index Filename []->[index.htm]",
          "Setup Website: Oldest To Index [07/08/2012]->[02/03/2014]", "Setup Website: Days To Index [0]->[30]",
          "Setup Website: Score File Directory []->[results]",
          "Setup Website: Score File Template Filename []->[st.htm]", "Setup Website: Multi-page index [0]->[1]",
          "Setup Website: Link PDF hand records [0]->[1]", "Setup Website: Link computer hand records [0]->[1]",
          "Setup Website: Rebuild index from website after every posting [0]->[1]",
          "Setup Website: Add a phone viewport to pages whose template has none [0]->[1]",
          "Setup FTP: FTP Server []->[www.bridgewebs.com]", "Setup FTP: (BridgeWebs?) [0]->[1]",
          "Setup FTP: FTP User []->[club]", "Setup FTP: FTP Password changed", "Setup FTP: FTP Directory []->[/www]",
          "Setup FTP: Passive FTP [0]->[1]", "Setup FTP: Upload to subdirectories [0]->[1]",
          "Setup FTP: Alert No BWS [0]->[1]", "Setup: Changes saved"));
  // At least one website change here calls the index-clearing hook.
  EXPECT_TRUE(indexCleared);
  EXPECT_TRUE(setup.IsBridgeWebs());
  // Apply empties the password box after storing it.
  EXPECT_EQ(model.Password, "");
  // All 25 changes still make a single SaveData call.
  EXPECT_EQ(saves, 1);
}
