#pragma once
// The About box: the program's name and version.
#include <wx/dialog.h>

#include <string>

namespace tx::wxui {

class CAboutDlg : public wxDialog {
 public:
  // legalNotice: the program's legal notice; empty keeps the built-in line.
  explicit CAboutDlg(wxWindow* parent, const std::string& legalNotice = {});
  static constexpr const char* BuiltInNotice = "Copyright (C) Kestrova. All rights reserved.";
};

// "Tabulonix Version %s" with the program's own version.
std::string AboutVersionText();

}  // namespace tx::wxui
