#pragma once
// What the browser view knows about its page, and which browser commands that enables.
#include <string>
#include <string_view>

namespace tx {

enum class BrowserCommand : int {
  Back = 32779,
  Forward = 32784,
  Stop = 32781,
  Refresh = 32783,
  Source = 32816,
};

struct CBrowserState {
  bool CanGoBack = false;
  bool CanGoForward = false;
  bool Downloading = false;
  bool PageLoaded = false;  // set once the first download has completed

  void DownloadBegin() { Downloading = true; }
  void DownloadComplete() {
    Downloading = false;
    PageLoaded = true;
  }
  bool IsEnabled(BrowserCommand command) const;
};

// The page source as View Source shows it: cut after its last line feed or '>' (whole when it
// has neither).
std::string TrimPageSource(std::string_view source);

inline constexpr const char* ViewSourceTitle = "View Source";
inline constexpr const char* ViewSourcePlacementKey = "ViewSource";
inline constexpr const char* ViewLogfilePlacementKey = "ViewLogfile";
inline constexpr const char* MainWindowPlacementKey = "MainWindow";
inline constexpr const char* DialogBarPlacementKey = "DialogBar";

}  // namespace tx
