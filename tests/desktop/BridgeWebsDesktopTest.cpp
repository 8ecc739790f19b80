// Post Games in BridgeWebs mode in the desktop program: the wireless-database question names
// its game, the browser view drops the reply to the file before while the next one goes up,
// and the status line ends with the run's summary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/stattext.h>

#include "ClubSite.h"
#include "SiteProgram.h"
#include "WxTest.h"
#include "apps/desktop/ConfirmDlg.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/WirelessDlg.h"
#include "apps/desktop/WxText.h"

using namespace tx;
using namespace tx::wxui;
using ::testing::HasSubstr;
using tx::test::ClubSite;
using tx::test::DialogAnswerer;

TEST(BridgeWebsDesktop, EachFileStartsOnAnEmptyViewAndTheSummaryStays) {
  ClubSite site({.bridgeWebs = true, .setup = {"AlertNoBws=1"}});
  site.Http().SetReply(200, "<html><body><p>Upload accepted by the service</p></body></html>");
  site.Env().WriteFile("games/261201.ACA", "game one");
  site.Env().WriteFile("games/261202.ACA", "game two");
  test::SiteProgram p(site);
  ASSERT_NE(p.frame, nullptr);

  DialogAnswerer answers;
  std::vector<std::string> questions, urlsAtQuestion;
  answers.ThenClick(wxID_OK);  // Confirm Posting
  for (int i = 0; i < 2; ++i)
    answers.Then([&](wxDialog& d) {
      if (!dynamic_cast<CWirelessDialog*>(&d)) return d.EndModal(wxID_CANCEL);
      questions.push_back(Utf8(d.FindWindow(CWirelessDialog::IdText)->GetLabel()));
      urlsAtQuestion.push_back(p.frame->View()->CurrentUrl());
      test::Click(&d, CWirelessDialog::IdOmitData);
    });
  p.frame->RunCommand(IdPostGames);
  EXPECT_TRUE(answers.Done()) << ::testing::PrintToString(answers.Seen);
  EXPECT_EQ(answers.Unexpected, 0) << ::testing::PrintToString(answers.Seen);
  ASSERT_EQ(questions.size(), 2u);
  // Newest first: the two files' times differ only when a second passed between their writes.
  EXPECT_THAT(questions, ::testing::UnorderedElementsAre(HasSubstr("Game: 261201.ACA"), HasSubstr("Game: 261202.ACA")));
  // The second file's question comes after the first file's reply was shown: by then the
  // view no longer shows it.
  EXPECT_THAT(urlsAtQuestion[1], ::testing::Not(HasSubstr("file://")));
  EXPECT_EQ(site.Http().FormPosts().size(), 2u);
  test::PumpFor(300);  // texts queued by the transfer's thread
  EXPECT_EQ(p.StatusLine(), "Post Games succeeded: 2 score files");
  // The last reply is what the view shows at the end.
  EXPECT_TRUE(tx::test::PumpUntil([&] { return p.frame->View()->CurrentUrl().rfind("file://", 0) == 0; }, 5000))
      << p.frame->View()->CurrentUrl();
}
