#pragma once
// View > Logfile: the logfile in a text viewer that, once made, keeps receiving every new
// entry, also while it is hidden.
#include <wx/window.h>

#include <memory>

namespace tx {
class CLogfile;
class CProfile;
class IUi;
}  // namespace tx

namespace tx::wxui {

class CTextDialog;

class CLogViewer {
 public:
  CLogViewer(CLogfile& log, CProfile* profile, IUi& ui);
  ~CLogViewer();
  CLogViewer(const CLogViewer&) = delete;
  CLogViewer& operator=(const CLogViewer&) = delete;

  // Shows the viewer (made on first use, scrolled to the end); reports a file that cannot be
  // read and then makes none.
  void View(wxWindow* parent);
  CTextDialog* Window() const;

 private:
  struct Link;
  CLogfile& log_;
  CProfile* profile_;
  IUi& ui_;
  std::shared_ptr<Link> link_;
};

}  // namespace tx::wxui
