#pragma once
// A resizable, modeless viewer for a block of text (the live logfile, a page's source). Every
// text that enters it gets CR LF line ends; closing hides it unless DestroyOnClose is set.
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>

namespace tx {
class CProfile;
}

namespace tx::wxui {

class CSizeBox;

class CTextDialog : public wxDialog {
 public:
  struct Options {
    std::string Text;
    std::string Title;         // first part of the caption
    std::string PlacementKey;  // "TextDialog" when empty
    bool FixedFont = false;
    bool DestroyOnClose = false;
    bool StartAtTop = false;  // a file read from its start; a log opens at its newest line
  };

  // Creates the window (not shown yet; call Show).
  CTextDialog(wxWindow* parent, CProfile* profile, Options options);
  ~CTextDialog() override;

  // Adds text at the end and scrolls to it.
  void AppendText(const std::string& text);
  // Replaces the text; the caret goes to its end.
  void SetText(const std::string& text);
  void ScrollToEnd();
  // The shown text, as the control holds it.
  std::string GetText() const;
  const std::string& PlacementKey() const { return key_; }

 private:
  void OnClose(wxCloseEvent& e);
  void OnEscape(wxCommandEvent& e);

  wxTextCtrl* edit_ = nullptr;
  std::unique_ptr<CSizeBox> sizeBox_;
  std::string key_;
  bool destroyOnClose_;
};

}  // namespace tx::wxui
