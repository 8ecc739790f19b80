/*
 * Builds the About dialog: a scaled program icon to the left of two text lines, the version line
 * and a legal notice, with a default OK button below, right-aligned. AboutVersionText supplies the
 * version line.
 */
#include "apps/desktop/AboutDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <fmt/printf.h>

#include "apps/desktop/Ids.h"
#include "apps/desktop/ProgramIcon.h"
#include "apps/desktop/WxText.h"
#include "platform/Version.h"

namespace tx::wxui {

// The version string comes from FormatProductVersion(OwnProductVersion()) and is filled into the
// printf-style pattern by fmt::sprintf.
std::string AboutVersionText() {
  return fmt::sprintf("Tabulonix Version %s", FormatProductVersion(OwnProductVersion()));
}

CAboutDlg::CAboutDlg(wxWindow* parent, const std::string& legalNotice) : wxDialog(parent, wxID_ANY, "About Tabulonix") {
  auto* text = new wxBoxSizer(wxVERTICAL);
  text->Add(new wxStaticText(this, IdAboutVersion, Wx(AboutVersionText())), 0, wxBOTTOM, 8);
  // An empty legalNotice falls back to BuiltInNotice, so the notice line is never blank.
  text->Add(new wxStaticText(this, IdAboutNotice, Wx(legalNotice.empty() ? BuiltInNotice : legalNotice)));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // FromDIP scales the 48-pixel icon to the display, e.g. 96 pixels at 200%.
  row->Add(new wxStaticBitmap(this, IdAboutIcon, ProgramIconBitmap(FromDIP(48))), 0, wxRIGHT, 12);
  row->Add(text, 1, wxALIGN_CENTER_VERTICAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(row, 0, wxALL, 12);
  top->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  // The dialog is fitted to its content before CentreOnParent, so centring uses the final size.
  SetSizerAndFit(top);
  SetProgramIcon(this);
  CentreOnParent();
}

}  // namespace tx::wxui
