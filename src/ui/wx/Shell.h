#pragma once
// Everything the desktop program is made of, in the order it is built: profile, logfile,
// status channel with the window's sink, message boxes, services and the main window.
#include <filesystem>
#include <memory>
#include <optional>

#include "log/Logfile.h"
#include "platform/Profile.h"
#include "status/Services.h"
#include "status/StatusChannel.h"
#include "ui/wx/StatusWindow.h"
#include "ui/wx/WxUi.h"

namespace tx::wxui {

class CMainFrame;

class CShell {
 public:
  // profileFile / logFolder: where the settings and the logfile live (defaults when empty).
  struct Places {
    std::optional<std::filesystem::path> ProfileFile;
    std::optional<std::filesystem::path> LogFolder;
  };
  explicit CShell(const Places& places = {});
  ~CShell();
  CShell(const CShell&) = delete;
  CShell& operator=(const CShell&) = delete;

  // Creates and shows the main window; false when it could not be made.
  bool CreateMainWindow();
  CMainFrame* Frame() const { return frame_; }
  Services& Svc() { return services_; }
  CWxStatusSink& Sink() { return sink_; }

 private:
  CProfile profile_;
  std::unique_ptr<CLogfile> log_;
  CWxStatusSink sink_;
  CStatusChannel status_;
  CWxUi ui_;
  Services services_;
  CMainFrame* frame_ = nullptr;
};

}  // namespace tx::wxui
