// Identify Score File on screen: the checks in their order with the focus on the failing
// control, Skip, and one viewer for View File.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "TestEnv.h"
#include "WxTest.h"
#include "apps/desktop/IdentifyDlg.h"
#include "apps/desktop/TextDialog.h"
#include "apps/desktop/WxText.h"

using namespace tx;
using namespace tx::wxui;
using ::testing::HasSubstr;
using tx::test::DialogAnswerer;
using tx::test::PumpUntil;

namespace {

struct IdentifyDlgTest : ::testing::Test {
  test::TestEnv env;
  CIdentifyValues values;
  void SetUp() override {
    values.FileName = "/games/261211.aca";
    values.Event = "Open Pairs";
    values.SessionIndex = 1;
    values.Limit = "750";
  }
  void Set(CIdentifyDlg& dlg, int id, const std::string& text) {
    static_cast<wxTextCtrl*>(dlg.FindWindow(id))->ChangeValue(Wx(text));
  }
};

TEST_F(IdentifyDlgTest, ChecksRunInOrderAndFocusTheFailingControl) {
  CIdentifyDlg dlg(nullptr, values, &env.Profile, {});
  dlg.Show();
  struct Case {
    std::string event;
    int session;  // -1 none
    std::string limit;
    int focus;  // 0: accepted
    const char* message;
  } cases[] = {
      {"  ", 1, "750", CIdentifyModel::EventControl, "Enter a title for the event"},
      {"Open Pairs", -1, "750", CIdentifyModel::SessionTimeControl, "Select the session time"},
      {"Open Pairs", 2, "0", CIdentifyModel::LimitControl, "Enter upper masterpoint limit"},
      {"Open Pairs", 2, "abc", CIdentifyModel::LimitControl, "Enter upper masterpoint limit"},
      {"Open Pairs", 2, "", CIdentifyModel::LimitControl, "Enter upper masterpoint limit"},
      {"Open Pairs", 2, "nlm", 0, nullptr},
      {"Swiss Teams", 3, "750/300/0", 0, nullptr},
  };
  for (const Case& c : cases) {
    Set(dlg, CIdentifyModel::EventControl, c.event);
    static_cast<wxChoice*>(dlg.FindWindow(CIdentifyModel::SessionTimeControl))->SetSelection(c.session);
    Set(dlg, CIdentifyModel::LimitControl, c.limit);
    DialogAnswerer answers;
    if (c.focus) answers.ThenClick(wxID_OK);
    const bool taken = dlg.TakeValues();
    EXPECT_EQ(taken, c.focus == 0) << c.event << "/" << c.limit;
    if (c.focus) {
      ASSERT_EQ(answers.Seen.size(), 1u) << c.limit;
      EXPECT_THAT(answers.Seen[0], HasSubstr(c.message));
      PumpUntil([&] { return wxWindow::FindFocus() == dlg.FindWindow(c.focus); }, 2000);
      EXPECT_EQ(wxWindow::FindFocus(), dlg.FindWindow(c.focus)) << c.limit;
    } else {
      EXPECT_EQ(answers.Seen.size(), 0u);
      EXPECT_EQ(values.Limit, c.limit);
      EXPECT_EQ(values.Event, c.event);
      EXPECT_EQ(values.SessionIndex, c.session);
    }
  }
}

TEST_F(IdentifyDlgTest, ModalEndingsAndOneViewerForViewFile) {
  const std::vector<uint8_t> contents = {'E', 'V', 'E', 'N', 'T', '\n', 0, 'x'};
  values.Contents = &contents;
  {
    // Skip ends at once, even with values OK would refuse.
    values.Limit = "0";
    CIdentifyDlg dlg(nullptr, values, &env.Profile, {});
    DialogAnswerer answers;
    answers.ThenClick(int(IdentifyAnswer::Skip));
    EXPECT_EQ(dlg.ShowModal(), int(IdentifyAnswer::Skip));
  }
  {
    values.Limit = "n";
    CIdentifyDlg dlg(nullptr, values, &env.Profile, {});
    DialogAnswerer answers;
    CTextDialog* first = nullptr;
    answers.Then([&](wxDialog& d) {
      test::Click(&d, CIdentifyModel::ViewFileButton);
      first = static_cast<CIdentifyDlg&>(d).Viewer();
      test::Click(&d, CIdentifyModel::ViewFileButton);
      EXPECT_EQ(static_cast<CIdentifyDlg&>(d).Viewer(), first);
      test::Click(&d, wxID_OK);
    });
    EXPECT_EQ(dlg.ShowModal(), int(IdentifyAnswer::Ok));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetText(), "EVENT\r\n");
  }
  {
    // Without contents and with a failed fetch the button goes grey.
    values.Contents = nullptr;
    CIdentifyDlg dlg(nullptr, values, &env.Profile, [](const CIdentifyModel&) { return std::nullopt; });
    dlg.Show();
    test::Click(&dlg, CIdentifyModel::ViewFileButton);
    EXPECT_FALSE(dlg.FindWindow(CIdentifyModel::ViewFileButton)->IsEnabled());
    EXPECT_EQ(dlg.Viewer(), nullptr);
  }
}

}  // namespace
