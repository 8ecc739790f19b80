// The desktop program started on a club site's setup document, as from the command line, in
// the games folder (where a new setup looks for hand records).
#pragma once

#include <filesystem>
#include <string>

#include "Cli.h"
#include "ClubSite.h"
#include "WxTest.h"
#include "apps/desktop/BrowserView.h"
#include "apps/desktop/DialogBar.h"
#include "apps/desktop/MainFrame.h"
#include "apps/desktop/Shell.h"
#include "dialogs/BrowserState.h"

namespace tx::test {

// The current folder for the life of the object.
struct ScopedCwd {
  std::filesystem::path old = std::filesystem::current_path();
  explicit ScopedCwd(const std::filesystem::path& dir) { std::filesystem::current_path(dir); }
  ~ScopedCwd() { std::filesystem::current_path(old); }
};

struct SiteProgram {
  ScopedEnv dealwright{"TABULONIX_DEALWRIGHT", DealwrightPath().string()};
  ScopedCwd cwd;
  wxui::CShell shell;
  wxui::CMainFrame* frame = nullptr;

  explicit SiteProgram(ClubSite& site) : cwd(site.Games()) {
    EXPECT_TRUE(shell.Start(site.SetupFile()));
    frame = shell.Frame();
    if (frame) PumpUntil([&] { return frame->IsShownOnScreen(); }, 5000);
  }
  ~SiteProgram() {
    if (shell.Frame()) shell.Frame()->Close(true);
    PumpUntil([&] { return shell.Frame() == nullptr; }, 5000);
  }
  std::string StatusLine() const { return frame->DialogBar()->StatusLine(); }
  bool PageShown() const {
    const CBrowserState& s = frame->View()->State();
    return s.PageLoaded && !s.Downloading;
  }
  // What the view shows and what the browser is doing, for a failed wait.
  std::string ViewState() const {
    const CBrowserState& s = frame->View()->State();
    return "address " + frame->DialogBar()->Address() + ", browser at " + frame->View()->CurrentUrl() +
           (s.PageLoaded ? ", loaded" : ", not loaded") + (s.Downloading ? ", downloading" : "") +
           (frame->View()->WebView()->IsBusy() ? ", busy" : "") +
           "; last failed load: " + (frame->View()->LastLoadError().empty() ? "none" : frame->View()->LastLoadError());
  }
};

}  // namespace tx::test
