#pragma once
// The question asked before the first connection to a server whose certificate or host key is
// not trusted yet (or has changed): what to check and with whom, the fingerprints in a
// fixed-pitch box that can be selected and copied, old above new when it changed, and Help.
// Do Not Trust is the default: Enter or Escape alone never trusts.
#include <wx/dialog.h>

#include "dialogs/TrustWords.h"

class wxTextCtrl;

namespace tx::wxui {

class CTrustDlg : public wxDialog {
 public:
  enum { IdFingerprint = 1301, IdPrevious, IdHeading, IdAdvice };
  CTrustDlg(wxWindow* parent, const TrustWords& words);
};

}  // namespace tx::wxui
