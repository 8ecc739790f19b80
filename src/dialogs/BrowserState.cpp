/*
 * Decides which browser commands are enabled from the page's state flags, and trims page source
 * for View Source.
 */
#include "dialogs/BrowserState.h"

namespace tx {

bool CBrowserState::IsEnabled(BrowserCommand command) const {
  switch (command) {
    case BrowserCommand::Back: return CanGoBack;
    case BrowserCommand::Forward: return CanGoForward;
    case BrowserCommand::Stop: return Downloading;
    case BrowserCommand::Refresh: return PageLoaded;
    // Source needs a finished page and no download running.
    case BrowserCommand::Source: return PageLoaded && !Downloading;
  }
  return false;
}

std::string TrimPageSource(std::string_view source) {
  // "<p>a</p>  " is cut after its last '>' and becomes "<p>a</p>".
  const size_t cut = source.find_last_of("\n>");
  if (cut == std::string_view::npos) return std::string(source);
  return std::string(source.substr(0, cut + 1));
}

}  // namespace tx
