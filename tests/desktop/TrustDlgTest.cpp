// The server-identity question on screen: plain advice, the fingerprints in fixed-pitch boxes
// (old above new when it changed) in a dialog of normal width, and only Trust trusts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/font.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>

#include "WxTest.h"
#include "apps/desktop/TrustDlg.h"
#include "apps/desktop/WxText.h"
#include "apps/desktop/WxUi.h"

using namespace tx;
using namespace tx::wxui;
using ::testing::HasSubstr;

namespace {

const std::string kOld =
    "3A:7F:10:C2:99:01:AB:CD:EF:12:34:56:78:9A:BC:DE:F0:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF";
const std::string kNew =
    "B4:02:6E:51:0D:F3:A8:77:19:C0:2E:4B:95:60:DA:13:8F:27:E6:0C:B1:5A:39:F4:72:AD:08:C5:63:9E:1B:D7";

CertificateQuestion Certificate(const std::string& previous) {
  CertificateQuestion q;
  q.Host = "ftps://ftp.harbourbridge.example";
  q.Subject = "CN=ftp.harbourbridge.example";
  q.Issuer = "CN=ftp.harbourbridge.example";
  q.ValidFrom = "2026-01-01";
  q.ValidUntil = "2027-01-01";
  q.Fingerprint = kNew;
  q.Problem = "self-signed certificate";
  q.PreviousFingerprint = previous;
  return q;
}

std::string BoxText(wxDialog& d, int id) {
  auto* box = dynamic_cast<wxTextCtrl*>(d.FindWindow(id));
  return box ? Utf8(box->GetValue()) : std::string("(none)");
}

TEST(TrustDlg, FirstAndChangedQuestionsForCertificatesAndHostKeys) {
  HostKeyQuestion key{"sftp://files.harbourbridge.example", "ssh-ed25519",
                      "SHA256:Qm9hcmRzIGFuZCBiaWRkaW5nIGJveGVzIGZvciBhbGw", ""};
  HostKeyQuestion changedKey = key;
  changedKey.PreviousFingerprint = "SHA256:T2xkIGtleSBvZiB0aGUgY2x1YidzIHNlcnZlcg";
  struct Case {
    const char* shot;
    TrustWords words;
    const char* heading;
  } cases[] = {
      {"trust-certificate-first", CertificateTrustWords(Certificate("")), "cannot confirm the identity"},
      {"trust-certificate-changed", CertificateTrustWords(Certificate(kOld)), "has CHANGED"},
      {"trust-host-key-first", HostKeyTrustWords(key), "first connection"},
      {"trust-host-key-changed", HostKeyTrustWords(changedKey), "has CHANGED"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.shot);
    CTrustDlg dlg(nullptr, c.words);
    dlg.Show();
    test::PumpUntil([&] { return dlg.IsShownOnScreen(); }, 3000);
    test::Screenshot(&dlg, c.shot);
    EXPECT_THAT(Utf8(dlg.FindWindow(CTrustDlg::IdHeading)->GetLabel()), HasSubstr(c.heading));
    // Plain words: what to compare, and with whom.
    const std::string advice = Utf8(dlg.FindWindow(CTrustDlg::IdAdvice)->GetLabel());
    EXPECT_THAT(advice, HasSubstr("fingerprint"));
    EXPECT_THAT(advice, HasSubstr("hosting company"));
    EXPECT_NE(dlg.FindWindow(wxID_HELP), nullptr);
    // The new fingerprint whole (a long one broken at a colon), and the old one above it.
    std::string shown = BoxText(dlg, CTrustDlg::IdFingerprint);
    EXPECT_EQ(shown, FingerprintLines(c.words.Fingerprint));
    shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
    EXPECT_EQ(shown, c.words.Fingerprint);
    wxWindow* previous = dlg.FindWindow(CTrustDlg::IdPrevious);
    ASSERT_EQ(previous != nullptr, c.words.Changed);
    wxWindow* current = dlg.FindWindow(CTrustDlg::IdFingerprint);
    EXPECT_TRUE(current->GetFont().IsFixedWidth());
    // Every fingerprint is seen whole: its box is as wide as its text.
    EXPECT_GE(current->GetSize().x,
              current->GetTextExtent(Wx(FingerprintLines(c.words.Fingerprint)).BeforeFirst('\n')).x);
    if (previous) {
      EXPECT_EQ(BoxText(dlg, CTrustDlg::IdPrevious), FingerprintLines(c.words.PreviousFingerprint));
      EXPECT_EQ(previous->GetPosition().x, current->GetPosition().x);
      EXPECT_LT(previous->GetRect().GetBottom(), current->GetPosition().y);
    }
    // A box of normal width, whatever the fingerprint.
    EXPECT_LE(dlg.GetSize().x, dlg.FromDIP(MessageTextWidth) + dlg.FromDIP(200));
    dlg.Hide();
  }
}

TEST(TrustDlg, OnlyTrustTrustsEnterAndEscapeDoNot) {
  struct Case {
    int key;  // 0: click Trust
    int expected;
  } cases[] = {{WXK_RETURN, wxID_NO}, {WXK_ESCAPE, wxID_NO}, {0, wxID_YES}};
  for (const Case& c : cases) {
    CTrustDlg dlg(nullptr, CertificateTrustWords(Certificate("")));
    test::DialogAnswerer answers;
    answers.Then([&](wxDialog& d) {
      if (!c.key) return test::Click(&d, wxID_YES);
      test::PumpUntil([&] { return d.IsShownOnScreen() && wxWindow::FindFocus() == d.FindWindow(wxID_NO); }, 3000);
      wxUIActionSimulator sim;
      sim.Char(c.key);
      // The key ends the dialog; should it not, the answerer's own timeout closes it.
    });
    EXPECT_EQ(dlg.ShowModal(), c.expected) << c.key;
  }
}

}  // namespace
