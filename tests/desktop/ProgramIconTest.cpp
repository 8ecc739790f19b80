// The program's icon: built in at the sizes window managers and task bars ask for, and on the
// windows (the About box shows it too).
#include <gtest/gtest.h>
#include <wx/statbmp.h>

#include <set>

#include "WxTest.h"
#include "apps/desktop/AboutDlg.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/ProgramIcon.h"
#include "apps/desktop/TrustDlg.h"

using namespace tx;
using namespace tx::wxui;

TEST(ProgramIcon, BuiltInAtEverySizeAndOnTheWindows) {
  std::set<int> sizes;
  for (size_t i = 0; i < ProgramIcons().GetIconCount(); ++i) {
    const wxIcon icon = ProgramIcons().GetIconByIndex(i);
    EXPECT_EQ(icon.GetWidth(), icon.GetHeight());
    sizes.insert(icon.GetWidth());
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 256}));
  for (int size : {16, 24, 48, 64, 300}) {
    const wxBitmap b = ProgramIconBitmap(size);
    ASSERT_TRUE(b.IsOk()) << size;
    EXPECT_EQ(b.GetWidth(), size);
  }

  CAboutDlg about(nullptr, "");
  EXPECT_EQ(about.GetIcons().GetIconCount(), ProgramIcons().GetIconCount());
  auto* picture = dynamic_cast<wxStaticBitmap*>(about.FindWindow(IdAboutIcon));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetBitmap().GetWidth(), about.FromDIP(48));
  about.Show();
  test::Screenshot(&about, "about-box");

  CTrustDlg trust(nullptr, HostKeyTrustWords({"sftp://files.example.org", "ssh-ed25519", "SHA256:abc", ""}));
  EXPECT_FALSE(trust.GetIcons().IsEmpty());
}
