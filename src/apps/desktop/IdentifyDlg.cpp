/*
 * Lays out the identify form from the values passed in. On OK it copies each control back into the
 * model's values and lets the model validate them, and the dialog stays open on failure. Skip ends
 * the dialog with the Skip answer without reading any control. View File shows the score file's
 * text, taken from the model or fetched through the callback, in a text dialog that is created
 * once and reused.
 */
#include "apps/desktop/IdentifyDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/msgdlg.h>
// The generic dialog needs the message dialog's declarations first.
#include <wx/generic/msgdlgg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "apps/desktop/HelpWindow.h"
#include "apps/desktop/ProgramIcon.h"
#include "apps/desktop/TextDialog.h"
#include "apps/desktop/WxText.h"
#include "status/Ui.h"

namespace tx::wxui {

namespace {

// The Skip button's id is the Skip answer's value, so EndModal(kIdSkip) hands that answer to the
// caller of ShowModal.
constexpr int kIdSkip = int(IdentifyAnswer::Skip);

}  // namespace

CIdentifyDlg::CIdentifyDlg(wxWindow* parent, CIdentifyValues& values, CProfile* profile, FetchText fetch)
    : wxDialog(parent, wxID_ANY, "Identify Score File"), model_(values), profile_(profile), fetch_(std::move(fetch)) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, Wx(CIdentifyModel::IntroText)), 0, wxALL, 10);

  // Two columns, labels on the left and controls on the right; column 1 grows so the fields widen.
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  auto label = [&](const char* text) { grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL); };
  label("Filename:");
  auto* name = new wxTextCtrl(this, CIdentifyModel::FileNameControl, Wx(values.FileName), wxDefaultPosition,
                              wxSize(320, -1), wxTE_READONLY);
  grid->Add(name, 1, wxEXPAND);
  label("Event:");
  event_ = new wxTextCtrl(this, CIdentifyModel::EventControl, Wx(values.Event));
  grid->Add(event_, 1, wxEXPAND);
  label("Session Date:");
  // SessionDate holds seconds since the epoch, and the picker shows its date part.
  date_ = new wxDatePickerCtrl(this, CIdentifyModel::SessionDateControl, wxDateTime(time_t(values.SessionDate)),
                               wxDefaultPosition, wxDefaultSize, wxDP_DROPDOWN | wxDP_SHOWCENTURY);
  grid->Add(date_, 0);
  label("Session Time:");
  wxArrayString items;
  for (const char* item : CIdentifyModel::SessionTimeItems) items.Add(item);
  time_ = new wxChoice(this, CIdentifyModel::SessionTimeControl, wxDefaultPosition, wxDefaultSize, items);
  // An index outside 0 to 3 leaves no session time chosen.
  time_->SetSelection(values.SessionIndex >= 0 && values.SessionIndex < 4 ? values.SessionIndex : wxNOT_FOUND);
  grid->Add(time_, 0);
  label("Masterpoint Limit:");
  auto* limitRow = new wxBoxSizer(wxHORIZONTAL);
  limit_ = new wxTextCtrl(this, CIdentifyModel::LimitControl, Wx(values.Limit), wxDefaultPosition, wxSize(120, -1));
  limitRow->Add(limit_, 0, wxALIGN_TOP);
  limitRow->Add(new wxStaticText(this, wxID_ANY, Wx(CIdentifyModel::LimitHelpText)), 0, wxLEFT, 10);
  grid->Add(limitRow, 0);
  label("Section:");
  section_ =
      new wxTextCtrl(this, CIdentifyModel::SectionControl, Wx(values.Section), wxDefaultPosition, wxSize(60, -1));
  grid->Add(section_, 0);
  top->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  viewFile_ = new wxButton(this, CIdentifyModel::ViewFileButton, "View File");
  buttons->Add(viewFile_, 0);
  buttons->AddStretchSpacer();
  auto* ok = new wxButton(this, wxID_OK, "OK");
  buttons->Add(ok, 0, wxLEFT, 6);
  buttons->Add(new wxButton(this, kIdSkip, "Skip"), 0, wxLEFT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxLEFT, 6);
  buttons->Add(new wxButton(this, wxID_HELP, "Help"), 0, wxLEFT, 6);
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  SetProgramIcon(this);
  ok->SetDefault();
  event_->SetFocus();
  CentreOnParent();

  // OK closes only through OnOk, after TakeValues succeeds. Cancel has no binding here and ends
  // with wxID_CANCEL through wx's default handling.
  Bind(wxEVT_BUTTON, &CIdentifyDlg::OnOk, this, wxID_OK);
  // Skip reads no control.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kIdSkip); }, kIdSkip);
  Bind(wxEVT_BUTTON, &CIdentifyDlg::OnViewFile, this, CIdentifyModel::ViewFileButton);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { ShowHelp(this, guide::Identify); }, wxID_HELP);
}

CIdentifyDlg::~CIdentifyDlg() {
  // The viewer is kept between View File clicks, so it is destroyed together with this dialog.
  if (viewer_) viewer_->Destroy();
}

bool CIdentifyDlg::TakeValues() {
  CIdentifyValues& v = model_.Values();
  v.Event = Utf8(event_->GetValue());
  // The date picked keeps the time of day of the starting value.
  const wxDateTime picked = date_->GetValue();
  // Only the date is replaced in the stored time. The day is set to 1 first so a year or month
  // change never meets a day the month lacks. For example, a stored 31 January with 10 February
  // picked would otherwise pass through 31 February.
  wxDateTime when(time_t(v.SessionDate));
  when.SetDay(1);
  when.SetYear(picked.GetYear());
  when.SetMonth(picked.GetMonth());
  when.SetDay(picked.GetDay());
  v.SessionDate = int64_t(when.GetTicks());
  // No selection is stored as -1.
  v.SessionIndex = time_->GetSelection() == wxNOT_FOUND ? -1 : time_->GetSelection();
  v.Limit = Utf8(limit_->GetValue());
  v.Section = Utf8(section_->GetValue());
  // The failure carries the message and the id of the control to focus. Only the first failure is
  // shown.
  if (std::optional<CIdentifyModel::Failure> failure = model_.Validate()) {
    wxGenericMessageDialog box(this, Wx(failure->Message), "Tabulonix", wxOK | wxICON_ERROR);
    box.ShowModal();
    // If no control has that id, the focus stays where it was.
    if (wxWindow* w = FindWindow(failure->Focus)) w->SetFocus();
    return false;
  }
  return true;
}

void CIdentifyDlg::OnOk(wxCommandEvent&) {
  if (TakeValues()) EndModal(int(IdentifyAnswer::Ok));
}

void CIdentifyDlg::OnViewFile(wxCommandEvent&) {
  // Modal over this dialog: a modeless window beside a modal one gets neither the mouse nor
  // the keys, and its Escape went to this dialog and cancelled the posting run.
  if (viewer_) {
    viewer_->ShowModal();
    return;
  }
  std::optional<std::string> text = model_.ContentsText();
  // The model's contents are used first, then the fetch. When neither gives text, View File is
  // disabled so it is not tried again.
  if (!text && fetch_) text = fetch_(model_);
  if (!text) {
    viewFile_->Disable();
    return;
  }
  CTextDialog::Options o;
  o.Text = *text;
  o.Title = model_.Values().FileName;
  o.PlacementKey = "ViewFile";
  o.FixedFont = true;
  o.StartAtTop = true;
  // Created once; later clicks reopen this same viewer.
  viewer_ = new CTextDialog(this, profile_, o);
  viewer_->ShowModal();
}

}  // namespace tx::wxui
