/*
 * Tests how score files are named and identified. LimitCode turns a masterpoint limit into a short
 * code; PageBaseName and the session base name are built from date, session, limit and section.
 * Identify asks the identify dialog again until the values are complete, and it handles Skip and
 * Cancel. MakeWebPageName adds the template's extension, an optional year\month folder, and reuses
 * a previous record's page name.
 */
#include "scorefile/Naming.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "platform/CivilTime.h"
#include "platform/LocalTime.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "scorefile/IdentifyValues.h"

using tx::CScoreFile;
using tx::IdentifyAnswer;
using tx::IdentifyResult;
using tx::test::ScopedEnv;
using tx::test::TestEnv;

namespace {

// TZ is fixed to UTC, and both time zone states are reset so that they read it. Dates made with
// MakeLocalTime are then the same on every machine.
struct Naming : ::testing::Test {
  TestEnv env;
  ScopedEnv tz{"TZ", "UTC"};
  Naming() {
    tx::ResetTimeZone();
    tx::CivilResetTimeZone();
  }
  // A record Identify accepts without asking. Its page base name is 20140105 (date), a (from
  // "Sunday Aft"), nlm (limit) and a (section).
  static CScoreFile Complete() {
    CScoreFile r;
    r.Path = "C:\\ACBLSCOR\\club.txt";
    r.Event = "Club Pairs";
    r.Session = "Sunday Aft";
    r.Section = "A";
    r.Limits = "nlm";
    r.SessionDate = tx::MakeLocalTime(2014, 1, 5, 0, 0, 0);
    return r;
  }
};

TEST_F(Naming, LimitCodes) {
  struct {
    const char* limits;
    const char* code;
  } cases[] = {{"nlm", "nlm"}, {"NLM", "nlm"}, {"750/300/0", "750"}, {"None", "n"},     {"none", "n"},
               {"0-5", "0"},   {"-5", ""},     {" 750", ""},         {"nonex", "nonex"}};
  for (auto& c : cases) EXPECT_EQ(tx::LimitCode(c.limits), c.code) << c.limits;
}

TEST_F(Naming, PageAndSessionBaseNames) {
  CScoreFile r = Complete();
  EXPECT_EQ(tx::PageBaseName(r), "20140105anlma");
  // Without a section the page name loses its last letter.
  r.Section = "";
  EXPECT_EQ(tx::PageBaseName(r), "20140105anlm");
  EXPECT_EQ(r.GetSessionBaseName(), "140105A");
  r.Session = "Sunday";
  r.Path = "Club.txt";
  EXPECT_EQ(r.GetSessionBaseName(), "140105U");

  struct {
    const char* path;
    const char* base;
    const char* bws;
  } undated[] = {
      {"C:\\ACBLSCOR\\GAMEFILE\\140105.ACA", "140105A", "C:\\ACBLSCOR\\GAMEFILE\\140105A.bws"},
      {"/scores/Club.txt", "Club", "/scores/Club.bws"},
      {"/scores/my.game.txt", "my.game", "/scores/my.game"},
      {"game.acl", "gameL", "gameL.bws"},
  };
  for (auto& c : undated) {
    CScoreFile u;
    u.Path = c.path;
    EXPECT_EQ(u.GetSessionBaseName(), c.base) << c.path;
    EXPECT_EQ(u.GetBwsPath(), c.bws) << c.path;
  }
}

TEST_F(Naming, CompleteFileNeedsNoQuestion) {
  CScoreFile r = Complete();
  std::string page;
  // No dialog handler is set, so a complete record must be identified without asking.
  EXPECT_EQ(tx::Identify(r, env.Svc, true, &page), IdentifyResult::Identified);
  EXPECT_EQ(page, "20140105anlma");
}

TEST_F(Naming, NamingNeedsLimitAndSessionButPlainIdentifyDoesNot) {
  // The unary plus turns each lambda into a plain function pointer, so both share one type in the
  // list. Without a page pointer only the identifying fields count; with one, a limit that gives
  // no code or a session with no time of day makes the file NotIdentified.
  for (auto edit : {+[](CScoreFile& r) { r.Limits = "-5"; }, +[](CScoreFile& r) { r.Session = "Wednesday"; }}) {
    CScoreFile r = Complete();
    edit(r);
    std::string page;
    EXPECT_EQ(tx::Identify(r, env.Svc, false, nullptr), IdentifyResult::Identified);
    EXPECT_EQ(tx::Identify(r, env.Svc, false, &page), IdentifyResult::NotIdentified);
  }
  CScoreFile blank = Complete();
  blank.Event = "   ";
  // A blank event fails even when no page name is wanted.
  EXPECT_EQ(tx::Identify(blank, env.Svc, false, nullptr), IdentifyResult::NotIdentified);
}

TEST_F(Naming, DialogValuesAreTakenAndAskedAgainUntilComplete) {
  CScoreFile r;
  r.Path = "/scores/club.txt";
  r.Section = "b";
  r.Data = {'x', 0};
  r.Flags |= CScoreFile::DataLoaded;
  int asked = 0;
  // The first answer leaves the limit " 300", which has no code, so Identify asks again. The
  // second answer only corrects the limit, and the values from the first answer stay.
  env.Ui.OnIdentifyScoreFile = [&](tx::CIdentifyValues& v) {
    ++asked;
    if (asked == 1) {
      EXPECT_EQ(v.FileName, "/scores/club.txt");
      EXPECT_EQ(v.SessionIndex, -1);
      // A file with no date in its name and no time of its own starts at today.
      tx::LocalTimeParts today = tx::BreakLocalTime(tx::Now());
      EXPECT_EQ(v.SessionDate, tx::MakeLocalTime(today.Year, today.Month, today.Day, 0, 0, 0));
      EXPECT_EQ(v.Section, "b");
      EXPECT_EQ(v.Contents, &r.Data);
      v.Event = "Open Pairs";
      v.SessionDate = tx::MakeLocalTime(2014, 1, 8, 0, 0, 0);  // a Wednesday
      v.SessionIndex = 0;
      v.Limit = " 300";  // passes the dialog's check but gives no limit code
      v.Section = "c";
    } else {
      v.Limit = "300";
    }
    return IdentifyAnswer::Ok;
  };
  std::string page;
  EXPECT_EQ(tx::Identify(r, env.Svc, true, &page), IdentifyResult::Identified);
  EXPECT_EQ(asked, 2);
  // Index 0 with a Wednesday date gives "Wednesday Mor", and the section is uppercased to C.
  EXPECT_EQ(r.Session, "Wednesday Mor");
  EXPECT_EQ(r.GetSessionIndex(), 0);
  EXPECT_EQ(r.Section, "C");
  EXPECT_EQ(page, "20140108m300c");
  // The typed date is kept as text too, so it comes back when the record is read again.
  EXPECT_EQ(r.DateText, "January 8, 2014");
  // The second time the dialog came with the reason the first answer did not do.
  EXPECT_THAT(env.Ui.LastBox().Text, ::testing::HasSubstr("masterpoint limit \" 300\""));
}

TEST_F(Naming, SkipAndCancel) {
  CScoreFile r;
  // With no handler, the test UI answers Skip: the file is not identified and not selected. After
  // Cancel, the record is left selected.
  EXPECT_EQ(tx::Identify(r, env.Svc, true, nullptr), IdentifyResult::NotIdentified);  // default Skip
  EXPECT_FALSE(r.IsSelected());
  env.Ui.OnIdentifyScoreFile = [](tx::CIdentifyValues&) { return IdentifyAnswer::Cancel; };
  CScoreFile c;
  EXPECT_EQ(tx::Identify(c, env.Svc, true, nullptr), IdentifyResult::Canceled);
  EXPECT_TRUE(c.IsSelected());
}

// The page takes the template's extension in lowercase. The subdirectory flag adds the session's
// year and month. A previous record with insert 0 passes its file name on, placed in the current
// month's folder.
TEST_F(Naming, WebPageNameRules) {
  tx::CSetup setup;
  setup.ScoreFileTemplateFilename = "templates/results.HTM";
  CScoreFile r = Complete();
  std::string page;
  EXPECT_EQ(tx::MakeWebPageName(r, env.Svc, setup, nullptr, page), IdentifyResult::Identified);
  EXPECT_EQ(page, "20140105anlma.htm");
  setup.SetFlag(tx::setupflag::UploadToSubdirectories, true);
  EXPECT_EQ(tx::MakeWebPageName(r, env.Svc, setup, nullptr, page), IdentifyResult::Identified);
  EXPECT_EQ(page, "2014\\01\\20140105anlma.htm");

  CScoreFile previous = Complete();
  previous.WebPageName = "2013\\12\\oldpage.html";
  EXPECT_EQ(tx::MakeWebPageName(r, env.Svc, setup, &previous, page), IdentifyResult::Identified);
  EXPECT_EQ(page, "2014\\01\\oldpage.html");
  previous.InsertNumber = 1;  // not insert 0: named afresh
  EXPECT_EQ(tx::MakeWebPageName(r, env.Svc, setup, &previous, page), IdentifyResult::Identified);
  EXPECT_EQ(page, "2014\\01\\20140105anlma.htm");

  // A template with no extension gives a page name with none.
  setup.ScoreFileTemplateFilename = "noext";
  setup.SetFlag(tx::setupflag::UploadToSubdirectories, false);
  EXPECT_EQ(tx::MakeWebPageName(r, env.Svc, setup, nullptr, page), IdentifyResult::Identified);
  EXPECT_EQ(page, "20140105anlma");
}

}  // namespace
