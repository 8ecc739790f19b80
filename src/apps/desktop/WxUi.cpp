/*
 * Implements the core's IUi questions with wx widgets: message boxes as wxGenericMessageDialog,
 * file questions as wxFileDialog, and the posting, wireless, trust, confirm and identify questions
 * as the program's own dialogs. Each is parented to Parent(), which is the window given to CWxUi
 * or else the application's top window. Message boxes, both trust questions and Confirm Posting
 * swap the busy cursor for the normal one while they are up. The wx end codes are mapped back to
 * the core's answer enums, and message text goes through MessageBoxText before it is shown.
 */
#include "apps/desktop/WxUi.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
// after msgdlg.h, which it builds on
#include <wx/generic/msgdlgg.h>
#include <wx/sizer.h>
#include <wx/textwrapper.h>
#include <wx/utils.h>

#include <algorithm>

#include "apps/desktop/ConfirmDlg.h"
#include "apps/desktop/IdentifyDlg.h"
#include "apps/desktop/MessageDlg.h"
#include "apps/desktop/TrustDlg.h"
#include "apps/desktop/WirelessDlg.h"
#include "apps/desktop/WxText.h"
#include "dialogs/ConfirmModel.h"
#include "scorefile/WirelessDialog.h"

namespace tx::wxui {

namespace {

// The normal cursor while a question is on screen, the busy one back after. (wxWidgets 3.2
// declares wxBusyCursorSuspender for Windows but does not define what it calls there.)
#ifdef __WXMSW__
class NormalCursor {
 public:
  // Only when a busy cursor is active is the normal one put up; the destructor restores the
  // hourglass only if the program is still busy.
  NormalCursor() {
    if (wxIsBusy()) wxSetCursor(wxNullCursor);
  }
  ~NormalCursor() {
    if (wxIsBusy()) wxSetCursor(*wxHOURGLASS_CURSOR);
  }
  NormalCursor(const NormalCursor&) = delete;
  NormalCursor& operator=(const NormalCursor&) = delete;
};
#else
using NormalCursor = wxBusyCursorSuspender;
#endif

// Breaks each paragraph where it would pass the width; the box itself does not wrap.
class CBoxTextWrapper : public wxTextWrapper {
 public:
  // Wrap calls OnOutputLine and OnNewLine for each piece, which build out_; out_ is never cleared,
  // so each wrapper is used once.
  wxString Wrapped(wxWindow* win, const wxString& text, int width) {
    Wrap(win, text, width);
    return out_;
  }

 protected:
  void OnOutputLine(const wxString& line) override { out_ += line; }
  void OnNewLine() override { out_ += '\n'; }

 private:
  wxString out_;
};

}  // namespace

// Every trailing bar is removed: "Text (*.txt)|*.txt||" becomes "Text (*.txt)|*.txt"; an empty
// filter stays empty.
std::string WxFilter(const std::string& filter) {
  std::string f = filter;
  while (!f.empty() && f.back() == '|') f.pop_back();
  return f;
}

wxString MessageBoxText(wxWindow* measure, const std::string& text) {
  // The core's texts end lines with CR LF; each break shows once.
  std::string plain;
  plain.reserve(text.size());
  for (char c : text)
    if (c != '\r') plain += c;
  // FromDIP turns the 460 device-independent pixels into real ones, for example 920 at 200%
  // scaling.
  if (measure) return CBoxTextWrapper().Wrapped(measure, Wx(plain), measure->FromDIP(MessageTextWidth));
  // No window yet (a box at start-up): an unshown one measures the same font.
  wxDialog probe(nullptr, wxID_ANY, wxString());
  // The probe dialog is never shown and is destroyed on return.
  return CBoxTextWrapper().Wrapped(&probe, Wx(plain), probe.FromDIP(MessageTextWidth));
}

// Null only when no window was given and no application, or no top window, exists yet.
wxWindow* CWxUi::Parent() const { return parent_ ? parent_ : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr); }

MbAnswer CWxUi::MessageBox(const std::string& text, MbIcon icon, MbButtons buttons, int defaultButton) {
  long style = 0;
  switch (icon) {
    case MbIcon::None: break;
    case MbIcon::Error: style |= wxICON_ERROR; break;
    case MbIcon::Warning: style |= wxICON_WARNING; break;
    case MbIcon::Information: style |= wxICON_INFORMATION; break;
    case MbIcon::Question: style |= wxICON_QUESTION; break;
  }
  const MbAnswer def = DefaultAnswer(buttons, defaultButton);
  switch (buttons) {
    case MbButtons::Ok: style |= wxOK; break;
    case MbButtons::OkCancel:
    case MbButtons::RetryCancel:
      // RetryCancel reuses OK and Cancel, with OK relabelled Retry below.
      style |= wxOK | wxCANCEL | (def == MbAnswer::Cancel ? wxCANCEL_DEFAULT : wxOK_DEFAULT);
      break;
    case MbButtons::YesNo: style |= wxYES_NO | (def == MbAnswer::No ? wxNO_DEFAULT : wxYES_DEFAULT); break;
    case MbButtons::YesNoCancel:
    case MbButtons::AbortRetryIgnore:
      // AbortRetryIgnore reuses Yes, No and Cancel as Abort, Retry and Ignore, so a default of
      // Retry picks wxNO_DEFAULT.
      style |= wxYES_NO | wxCANCEL |
               (def == MbAnswer::Cancel || def == MbAnswer::Ignore ? wxCANCEL_DEFAULT
                : def == MbAnswer::No || def == MbAnswer::Retry    ? wxNO_DEFAULT
                                                                   : wxYES_DEFAULT);
      break;
  }
  if (icon == MbIcon::None) style |= wxICON_NONE;
  NormalCursor normalCursor;
  // The generic box: a dialog of wx's own, so Enter, Escape and the tests reach its buttons.
  wxWindow* parent = Parent();
  wxGenericMessageDialog box(parent, MessageBoxText(parent, text), "Tabulonix", style);
  if (buttons == MbButtons::RetryCancel) box.SetOKCancelLabels("&Retry", "Cancel");
  if (buttons == MbButtons::AbortRetryIgnore) box.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
  // The box gives the focus to its first button, and Enter presses the focused one: the
  // default button takes the focus once the box is up.
  const int defaultId = style & wxCANCEL_DEFAULT ? wxID_CANCEL
                        : style & wxNO_DEFAULT   ? wxID_NO
                        : style & wxYES_NO       ? wxID_YES
                                                 : wxID_OK;
  // Skip lets the dialog's own initialisation run; CallAfter puts the focus change after the box
  // has focused its first button. The lambdas hold box by reference, and box lives until ShowModal
  // returns.
  box.Bind(wxEVT_INIT_DIALOG, [&box, defaultId](wxInitDialogEvent& e) {
    e.Skip();
    box.CallAfter([&box, defaultId] {
      if (wxWindow* b = box.FindWindow(defaultId)) b->SetFocus();
    });
  });
  const int rc = box.ShowModal();
  switch (buttons) {
    // With a single button, every way of closing counts as Ok.
    case MbButtons::Ok: return MbAnswer::Ok;
    case MbButtons::OkCancel: return rc == wxID_OK ? MbAnswer::Ok : MbAnswer::Cancel;
    case MbButtons::RetryCancel: return rc == wxID_OK ? MbAnswer::Retry : MbAnswer::Cancel;
    case MbButtons::YesNo: return rc == wxID_YES ? MbAnswer::Yes : MbAnswer::No;
    case MbButtons::YesNoCancel:
      // Any other end code, such as Escape's, counts as Cancel; for AbortRetryIgnore below it
      // counts as Ignore.
      return rc == wxID_YES ? MbAnswer::Yes : rc == wxID_NO ? MbAnswer::No : MbAnswer::Cancel;
    case MbButtons::AbortRetryIgnore:
      return rc == wxID_YES ? MbAnswer::Abort : rc == wxID_NO ? MbAnswer::Retry : MbAnswer::Ignore;
  }
  // Reached only for a value outside the enum's listed cases.
  return MbAnswer::Cancel;
}

std::optional<std::string> CWxUi::AskSaveFileName(const SaveFileQuestion& q) {
  wxFileDialog dlg(Parent(), "Save As", Wx(q.InitialFolder), Wx(q.ProposedName), Wx(WxFilter(q.Filter)),
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dlg.ShowModal() != wxID_OK) return std::nullopt;
  std::string path = Utf8(dlg.GetPath());
  // The default extension, as the system's dialog adds it to a name without one.
  if (!q.DefaultExtension.empty() && path.find('.', path.find_last_of('/') + 1) == std::string::npos)
    path += "." + q.DefaultExtension;
  return path;
}

std::unique_ptr<wxFileDialog> MakeOpenFileDialog(wxWindow* parent, const FileDialogRequest& r) {
  long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
  if (r.MultiSelect) style |= wxFD_MULTIPLE;
  // A starting name may be a whole path (the file chosen last time).
  std::string folder = r.InitialFolder, name = r.InitialName;
  // "/data/game.acm" with no folder gives folder "/data" and name "game.acm"; "/x" gives folder
  // "/". A relative "sub/x" with a folder keeps the folder and only "x".
  if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) {
    if (folder.empty() || name.front() == '/') folder = name.substr(0, slash == 0 ? 1 : slash);
    name = name.substr(slash + 1);
  }
  const std::string filter = WxFilter(r.Filter);
  auto dlg = std::make_unique<wxFileDialog>(parent, Wx(r.Title.empty() ? std::string("Open") : r.Title), Wx(folder),
                                            Wx(name), Wx(filter), style);
  // A stored entry the list no longer has leaves the dialog's own default.
  const int entries = filter.empty() ? 0 : int(std::count(filter.begin(), filter.end(), '|') + 1) / 2;
  if (r.FilterIndex > 0 && r.FilterIndex <= entries) dlg->SetFilterIndex(r.FilterIndex - 1);
  return dlg;
}

FileDialogResult CWxUi::AskOpenFiles(const FileDialogRequest& r) {
  std::unique_ptr<wxFileDialog> dlg = MakeOpenFileDialog(Parent(), r);
  FileDialogResult out;
  if (dlg->ShowModal() != wxID_OK) return out;
  out.Ok = true;
  wxArrayString paths;
  // With wxFD_MULTIPLE the chosen files can only be read through GetPaths.
  if (r.MultiSelect)
    dlg->GetPaths(paths);
  else
    paths.Add(dlg->GetPath());
  for (const wxString& p : paths) out.Paths.push_back(Utf8(p));
  // wx counts filters from 0; the core counts from 1.
  out.FilterIndex = dlg->GetFilterIndex() + 1;
  return out;
}

PostAnywayAnswer CWxUi::AskPostAnyway(const std::string& message) {
  CMessageDialog dlg(Parent(), message);
  // The dialog's end codes equal the PostAnywayAnswer values; any other code, such as a close, is
  // taken as No.
  const int rc = dlg.ShowModal();
  switch (rc) {
    case int(PostAnywayAnswer::Yes): return PostAnywayAnswer::Yes;
    case int(PostAnywayAnswer::YesToAll): return PostAnywayAnswer::YesToAll;
    case int(PostAnywayAnswer::Cancel): return PostAnywayAnswer::Cancel;
    default: return PostAnywayAnswer::No;
  }
}

WirelessAnswer CWxUi::WirelessDatabase(CWirelessDialogModel& model) {
  CWirelessDialog dlg(Parent(), model, *this);
  // Any end code other than TryAgain's value, Escape included, means Omit Data.
  return dlg.ShowModal() == int(WirelessAnswer::TryAgain) ? WirelessAnswer::TryAgain : WirelessAnswer::OmitData;
}

bool CWxUi::AskTrustCertificate(const CertificateQuestion& question) {
  NormalCursor normalCursor;
  CTrustDlg dlg(Parent(), CertificateTrustWords(question));
  // Only wxID_YES trusts; every other end code refuses.
  return dlg.ShowModal() == wxID_YES;
}

bool CWxUi::AskTrustHostKey(const HostKeyQuestion& question) {
  NormalCursor normalCursor;
  CTrustDlg dlg(Parent(), HostKeyTrustWords(question));
  return dlg.ShowModal() == wxID_YES;
}

ConfirmAnswer CWxUi::ConfirmPosting(CConfirmModel& model) {
  // With no rows the dialog is never shown.
  if (model.RowCount() == 0) return ConfirmAnswer::Cancel;
  NormalCursor normalCursor;
  CConfirmDlg dlg(Parent(), model, profile_);
  // Only the answer is returned here; the Selected flags are written later, by the model's Ok in
  // RunConfirmDialog.
  if (dlg.ShowModal() != wxID_OK) {
    model.Cancel();
    return ConfirmAnswer::Cancel;
  }
  return ConfirmAnswer::Ok;
}

IdentifyAnswer CWxUi::IdentifyScoreFile(CIdentifyValues& values) {
  // FetchIdentifyText is handed on so View File can fetch a released file's text again.
  CIdentifyDlg dlg(Parent(), values, profile_, FetchIdentifyText);
  const int rc = dlg.ShowModal();
  if (rc == int(IdentifyAnswer::Ok)) return IdentifyAnswer::Ok;
  if (rc == int(IdentifyAnswer::Skip)) return IdentifyAnswer::Skip;
  return IdentifyAnswer::Cancel;
}

}  // namespace tx::wxui
