#pragma once
// The core's questions as the desktop program's message boxes, file pickers and dialogs.
#include <wx/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "status/Ui.h"

class wxFileDialog;

namespace tx {
class CIdentifyModel;
class CProfile;
}  // namespace tx

namespace tx::wxui {

// A message box's text: CR LF as one line break, paragraphs broken to MessageTextWidth
// (device-independent pixels) as measured in the window's font.
inline constexpr int MessageTextWidth = 460;
wxString MessageBoxText(wxWindow* measure, const std::string& text);

class CWxUi : public IUi {
 public:
  // parent: the window the boxes belong to; null means the application's top window.
  explicit CWxUi(wxWindow* parent = nullptr) : parent_(parent) {}
  void SetParent(wxWindow* parent) { parent_ = parent; }
  // Where the dialogs keep their placements.
  void SetProfile(CProfile* profile) { profile_ = profile; }
  // View File of Identify Score File for a file whose contents were released: its text
  // fetched again, nothing when the fetch failed.
  std::function<std::optional<std::string>(const CIdentifyModel&)> FetchIdentifyText;

  MbAnswer MessageBox(const std::string& text, MbIcon icon, MbButtons buttons, int defaultButton) override;
  std::optional<std::string> AskSaveFileName(const SaveFileQuestion& question) override;
  FileDialogResult AskOpenFiles(const FileDialogRequest& request) override;
  PostAnywayAnswer AskPostAnyway(const std::string& message) override;
  WirelessAnswer WirelessDatabase(CWirelessDialogModel& model) override;
  ConfirmAnswer ConfirmPosting(CConfirmModel& model) override;
  IdentifyAnswer IdentifyScoreFile(CIdentifyValues& values) override;
  bool AskTrustCertificate(const CertificateQuestion& question) override;
  bool AskTrustHostKey(const HostKeyQuestion& question) override;

 private:
  wxWindow* Parent() const;
  wxWindow* parent_;
  CProfile* profile_ = nullptr;
};

// The open-file dialog of a request, not yet shown.
std::unique_ptr<wxFileDialog> MakeOpenFileDialog(wxWindow* parent, const FileDialogRequest& request);

// "Text (*.txt)|*.txt|All|*.*||" in the wx form (no closing bars).
std::string WxFilter(const std::string& filter);

}  // namespace tx::wxui
