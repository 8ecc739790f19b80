// Preview Post Games in the desktop program: Confirm Posting is asked as for Post Games, then
// the browser view shows the listing with links to the merged pages; nothing reaches the
// server or the history.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "Cli.h"
#include "ClubSite.h"
#include "SiteProgram.h"
#include "WxTest.h"
#include "apps/desktop/ConfirmDlg.h"
#include "apps/desktop/Ids.h"

using namespace tx;
using namespace tx::wxui;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using tx::test::ClubSite;
using tx::test::DialogAnswerer;
using tx::test::PumpUntil;

TEST(PreviewDesktop, ListingShownWithLinksToTheMergedPages) {
  ClubSite site;
  site.AddGames("2026-12-01", "2026-12-02");
  const auto siteBefore = site.SiteFiles();
  test::SiteProgram p(site);
  ASSERT_NE(p.frame, nullptr);
  site.Ftp().ClearLog();
  {
    DialogAnswerer answers;
    answers.Then([&](wxDialog& d) {
      if (!dynamic_cast<CConfirmDlg*>(&d)) return d.EndModal(wxID_CANCEL);
      test::Click(&d, wxID_OK);
    });
    p.frame->RunCommand(IdPreviewPostGames);
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(answers.Unexpected, 0) << ::testing::PrintToString(answers.Seen);
  }
  EXPECT_EQ(p.StatusLine(), "Preview, nothing posted: Post Games succeeded: 2 score files. Indexing succeeded.");
  PumpUntil([&] { return p.PageShown() && p.frame->View()->CurrentUrl().find("Preview.htm") != std::string::npos; },
            10000);
  const std::string url = p.frame->View()->CurrentUrl();
  ASSERT_THAT(url, HasSubstr("Preview.htm"));
  test::Screenshot(p.frame, "preview-post-games");

  const std::filesystem::path page = url.substr(std::string("file://").size());
  const std::string html = test::TestEnv::ReadFile(page);
  // Each merged page is linked where it is kept, under its remote path.
  const std::filesystem::path kept = page.parent_path() / "Preview" / site.ResultsDir() / "20261201enlma.htm";
  EXPECT_TRUE(std::filesystem::is_regular_file(kept));
  EXPECT_THAT(html, HasSubstr("href=\"file://" + kept.string() + "\""));
  EXPECT_THAT(html, HasSubstr("Confirm Posting: 2 of 2 score files selected"));

  EXPECT_EQ(site.SiteFiles(), siteBefore);
  EXPECT_THAT(site.HistoryPages(), IsEmpty());
  for (const std::string& c : site.FtpCommands())
    for (const char* verb : {"STOR", "RNFR", "RNTO", "DELE", "MKD", "RMD"})
      EXPECT_NE(c.rfind(std::string(verb) + " ", 0), 0u) << c;
}
