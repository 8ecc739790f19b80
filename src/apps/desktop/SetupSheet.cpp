/*
 * The Setup dialog is a three-page notebook (Computer, Website, FTP). Its controls are filled from
 * a CSetupModel and written back only by TakeValues, which checks Days To Index and the website
 * address before it changes anything. OK and the Test buttons both go through TakeValues. Test
 * then hands the values to the TestSetup callback, which RunSetupCommand sets so that a typed
 * password is tried protected, as it would be kept. Folders are chosen through PickFolder and
 * layouts through the IUi file dialog. RunSetupCommand destroys the sheet before it gives the
 * model to ApplySetup.
 */
#include "apps/desktop/SetupSheet.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
// The generic dialog needs the message dialog's declarations first.
#include <wx/generic/msgdlgg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include <algorithm>
#include <filesystem>

#include "application/SetupTest.h"
#include "application/TabulonixApp.h"
#include "apps/desktop/HelpWindow.h"
#include "apps/desktop/ProgramIcon.h"
#include "apps/desktop/SetupTestDlg.h"
#include "apps/desktop/WxText.h"
#include "dialogs/SetupFields.h"
#include "dialogs/SetupModel.h"
#include "platform/LocalTime.h"
#include "platform/Utf8Path.h"
#include "status/Services.h"
#include "status/Ui.h"
#include "store/Password.h"

namespace tx::wxui {

namespace {

// Pairs of description and pattern for the IUi open-file dialog.
constexpr const char* kLayoutFilter = "PBN Files (*.pbn)|*.pbn|All Files (*.*)|*.*||";

// A time that cannot be broken into parts shows as now. The month is lowered by 1 because
// wxDateTime counts months from 0, so month 3 becomes wxDateTime::Mar.
wxDateTime ToWxDate(int64_t t) {
  const LocalTimeParts p = BreakLocalTime(t);
  if (!p.Valid) return wxDateTime::Now();
  return wxDateTime(wxDateTime::wxDateTime_t(p.Day), wxDateTime::Month(p.Month - 1), p.Year,
                    wxDateTime::wxDateTime_t(p.Hour), wxDateTime::wxDateTime_t(p.Minute),
                    wxDateTime::wxDateTime_t(p.Second));
}

// The time the pickers show, keeping the original value when they show what it was (a date
// picker alone cannot say which second of the day was meant).
int64_t FromParts(int64_t original, const wxDateTime& date, int hour, int minute, int second) {
  // If the pickers still show the original's day and 14:30:05, the original comes back unchanged.
  // Any difference builds a new time from the parts, and the original is kept if MakeLocalTime
  // fails.
  const LocalTimeParts p = BreakLocalTime(original);
  const int y = date.GetYear(), mo = int(date.GetMonth()) + 1, d = date.GetDay();
  if (p.Valid && p.Year == y && p.Month == mo && p.Day == d && p.Hour == hour && p.Minute == minute &&
      p.Second == second)
    return original;
  int64_t out = 0;
  return MakeLocalTime(y, mo, d, hour, minute, second, out) ? out : original;
}

// The field must be registered, because the pointer is used without a check.
const SetupField& DaysField() { return *FindSetupField("DaysToIndex"); }

// Days To Index as typed, blanks around it allowed; false with the range message.
bool ParseDays(const std::string& text, uint32_t& out, std::string& error) {
  // For "  30 ", b is 2 and e is 4, which gives "30". For text that is all blanks, b is npos and
  // an empty string goes to the field's own rule.
  const size_t b = text.find_first_not_of(" \t");
  const size_t e = text.find_last_not_of(" \t") + 1;
  // Set parses into a scratch CSetup, so the real values stay untouched. The number is then read
  // through the field's member pointer Number.
  CSetup parsed;
  if (!DaysField().Set(parsed, b == std::string::npos ? std::string() : text.substr(b, e - b), error)) return false;
  out = parsed.*DaysField().Number;
  return true;
}

// The check boxes of the pages, each a flag row of the setup fields, in the order shown.
struct SheetCheck {
  const char* Field;
  int Id;
  const char* Label;
};
// The order of this table sets the order of the boxes on each page. Every Field name must be
// registered, because it is looked up without a check.
const SheetCheck kChecks[] = {
    {"AutoFillHandRecords", CSetupPropSheet::IdCheck1093, "Automatically fill the hand record field"},
    {"MultiPageIndex", CSetupPropSheet::IdMultiPage, "Generate multi-page results index (recommended)"},
    {"LinkPdfHandRecords", CSetupPropSheet::IdLinkPdf, "Provide link to PDF hand records on index page"},
    {"LinkComputerHandRecords", CSetupPropSheet::IdCheck1093,
     "Provide link to computer hand records on index page (See Caution in Help)"},
    {"RebuildIndexAfterPosting", CSetupPropSheet::IdRebuild, "Rebuild index from website after every posting"},
    {"AddPhoneViewport", CSetupPropSheet::IdPhoneViewport, "Add a phone viewport to pages whose template has none"},
    {"PassiveFtp", CSetupPropSheet::IdPassive, "FTP passive mode (recommended)"},
    {"UploadToSubdirectories", CSetupPropSheet::IdCheck1093, "Upload to subdirectories (recommended)"},
    {"AlertNoBws", CSetupPropSheet::IdAlertNoBws, "Alert if BWS file not found (BridgeWebs only)"},
};

// What each field holds, with an example, shown when the mouse rests on it.
struct FieldTip {
  int Id;
  const char* Text;
};
// AddTips applies each tip to whichever page holds its id.
const FieldTip kTips[] = {
    {CSetupPropSheet::IdScoreFileDirectory,
     "The folder on this computer where the scoring program saves its game files.\nExample: C:\\ACBLscore\\GameFiles "
     "or /home/scorer/games"},
    {CSetupPropSheet::IdPostDate,
     "Only game files changed after this moment are offered for posting. Hold Shift while you open Setup to change "
     "it."},
    {CSetupPropSheet::IdPostTime,
     "Only game files changed after this moment are offered for posting. Hold Shift while you open Setup to change "
     "it."},
    {CSetupPropSheet::IdHtmlLayout, "The converter's layout for the results page (optional).\nExample: results.layout"},
    {CSetupPropSheet::IdPdfLayout, "The converter's layout for the hand record PDF (optional).\nExample: hands.layout"},
    {CSetupPropSheet::IdWebsiteUrl,
     "The address of the club's website, as a browser shows it.\nExample: https://www.harbourbridge.org.uk/"},
    {CSetupPropSheet::IdIndexTemplate,
     "The index page's template on the website, with the <!--tabulonix:index--> line.\nExample: "
     "index_template.htm"},
    {CSetupPropSheet::IdIndexFilename, "The name of the results index page on the website.\nExample: index.htm"},
    {CSetupPropSheet::IdOldestToIndex, "Results posted before this date are left out of the index."},
    {CSetupPropSheet::IdDaysToIndex, "How many days of results the index lists; 0 lists all.\nExample: 365"},
    {CSetupPropSheet::IdWebsiteScoreDir,
     "The folder on the website (below the Website URL) where results pages go.\nExample: results"},
    {CSetupPropSheet::IdScoreTemplate,
     "The results page's template in that folder, with the <!--tabulonix:insert--> line.\nExample: "
     "score_template.htm"},
    {CSetupPropSheet::IdFtpServer,
     "The server the hosting company gave for uploads: ftp://, ftps:// or sftp:// and its name.\nExample: "
     "ftps://ftp.harbourbridge.org.uk"},
    {CSetupPropSheet::IdFtpUser, "The user name of the upload account.\nExample: harbourbc"},
    {CSetupPropSheet::IdFtpPassword, "The password of the upload account; it is kept protected on this computer."},
    {CSetupPropSheet::IdFtpDirectory,
     "The folder after login that holds the website (often empty).\nExample: public_html"},
};

// Ids that a page does not hold are skipped.
void AddTips(wxWindow* page) {
  for (const FieldTip& t : kTips)
    if (wxWindow* w = page->FindWindow(t.Id)) w->SetToolTip(t.Text);
}

// A label and its control in a two-column grid.
void Row(wxFlexGridSizer* grid, wxWindow* parent, const char* label, wxWindow* control) {
  grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(control, 1, wxEXPAND);
}
// The same as the overload above, but for a row of several controls held in a sizer.
void Row(wxFlexGridSizer* grid, wxWindow* parent, const char* label, wxSizer* controls) {
  grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(controls, 1, wxEXPAND);
}

wxFlexGridSizer* Grid() {
  // Two columns with 8-pixel gaps. Column 1, the controls, takes any extra width.
  auto* grid = new wxFlexGridSizer(2, 8, 8);
  grid->AddGrowableCol(1);
  return grid;
}

// Each box is added with 6 pixels of space above it.
wxCheckBox* Check(wxWindow* parent, wxSizer* sizer, int id, const char* label, bool value) {
  auto* box = new wxCheckBox(parent, id, label);
  box->SetValue(value);
  sizer->Add(box, 0, wxTOP, 6);
  return box;
}

// False when the id is missing or belongs to something that is not a check box.
bool Checked(const wxWindow* page, int id) {
  const auto* box = dynamic_cast<const wxCheckBox*>(page->FindWindow(id));
  return box && box->GetValue();
}

// The check boxes of one page, set from the flags of v.
void AddChecks(wxWindow* page, wxSizer* sizer, SetupPage which, const CSetup& v) {
  // Only rows whose field belongs to this page are added, in table order.
  for (const SheetCheck& c : kChecks) {
    const SetupField& f = *FindSetupField(c.Field);
    if (f.Page == which) Check(page, sizer, c.Id, c.Label, f.FlagOn(v));
  }
}

// The flags of one page, read back from its check boxes.
void TakeChecks(const wxWindow* page, SetupPage which, CSetup& v) {
  for (const SheetCheck& c : kChecks) {
    const SetupField& f = *FindSetupField(c.Field);
    // The box's state is compared with Inverse, so for an inverted field a ticked box clears the
    // flag.
    if (f.Page == which) v.SetFlag(f.Mask, Checked(page, c.Id) != f.Inverse);
  }
}

// Gives an empty string for a missing id or for a control that is not a text box.
std::string Text(const wxWindow* page, int id) {
  const auto* edit = dynamic_cast<const wxTextCtrl*>(page->FindWindow(id));
  return edit ? Utf8(edit->GetValue()) : std::string();
}

wxTextCtrl* Edit(wxWindow* parent, int id, const std::string& value) {
  // 320 pixels is the starting width; the grid column can stretch it.
  return new wxTextCtrl(parent, id, Wx(value), wxDefaultPosition, wxSize(320, -1));
}

}  // namespace

CSetupPropSheet::CSetupPropSheet(wxWindow* parent, CSetupModel& model, bool shiftDown, IUi& ui)
    : model_(model), ui_(ui), shift_(shiftDown) {
  // The style is set before Create, so the pages go into a notebook.
  SetSheetStyle(wxPROPSHEET_NOTEBOOK);
  Create(parent, wxID_ANY, "Tabulonix Setup", wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  // These are the starting points of the browse dialogs; each choice made replaces its own.
  folderStart_ = model.Values.ScoreFileDirectory;
  htmlStart_ = model.Values.HtmlLayout;
  pdfStart_ = model.Values.PdfLayout;
  GetBookCtrl()->AddPage(MakeComputerPage(), "Computer", true);
  GetBookCtrl()->AddPage(MakeWebsitePage(), "Website");
  GetBookCtrl()->AddPage(MakeFtpPage(), "FTP");
  CreateButtons(wxOK | wxCANCEL | wxHELP);
  LayoutDialog();
  SetProgramIcon(this);
  // The laid-out size becomes the smallest size the sheet can be given.
  SetMinSize(GetSize());
  // OK has its own handler that does not skip the event, so a failed TakeValues keeps the sheet
  // open.
  Bind(wxEVT_BUTTON, &CSetupPropSheet::OnOk, this, wxID_OK);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        static const char* const kSections[] = {guide::SetupComputer, guide::SetupWebsite, guide::SetupFtp};
        const int page = GetBookCtrl()->GetSelection();
        // A selection of -1, or any number outside 0 to 2, falls back to the Computer section.
        ShowHelp(this, kSections[page >= 0 && page < 3 ? page : 0]);
      },
      wxID_HELP);
  // PickFolder is a member that can be replaced. This default asks again until the user cancels or
  // picks a folder that exists. A bad choice is reported and becomes the next dialog's starting
  // folder.
  PickFolder = [this](const std::string& start) -> std::optional<std::string> {
    std::string from = start;
    for (;;) {
      wxDirDialog dlg(this, FolderTitle, Wx(from), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
      if (dlg.ShowModal() != wxID_OK) return std::nullopt;
      const std::string chosen = Utf8(dlg.GetPath());
      std::error_code ec;
      if (std::filesystem::is_directory(PathFromUtf8(chosen), ec)) return chosen;
      wxGenericMessageDialog box(this, Wx("Invalid directory: " + chosen), "Tabulonix", wxOK | wxICON_ERROR);
      box.ShowModal();
      from = chosen;
    }
  };
}

CSetupPropSheet::~CSetupPropSheet() {
  // The typed password lives on only in the model, which wipes it.
  if (password_) password_->ChangeValue(wxString());
}

// The Page value is used as the notebook index, so the pages must be added in the order Computer,
// Website, FTP, as the constructor does.
wxWindow* CSetupPropSheet::PageWindow(Page page) const { return GetBookCtrl()->GetPage(size_t(page)); }

wxWindow* CSetupPropSheet::Control(Page page, int id) const { return PageWindow(page)->FindWindow(id); }

wxWindow* CSetupPropSheet::MakeComputerPage() {
  auto* page = new wxPanel(GetBookCtrl(), 160);
  const CSetup& v = model_.Values;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = Grid();
  // The new text box is stored into the member passed by reference, which TakeValues reads later.
  auto browseRow = [&](wxTextCtrl*& edit, int editId, int buttonId, const std::string& value) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    edit = Edit(page, editId, value);
    row->Add(edit, 1, wxALIGN_CENTER_VERTICAL);
    auto* button = new wxButton(page, buttonId, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    row->Add(button, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    return row;
  };
  Row(grid, page, "Score File Directory (this computer):",
      browseRow(folder_, IdScoreFileDirectory, IdBrowseFolder, v.ScoreFileDirectory));
  auto* when = new wxBoxSizer(wxHORIZONTAL);
  // Both pickers start from this one moment.
  const wxDateTime shown = ToWxDate(v.PostFilesModifiedAfter);
  postDate_ =
      new wxDatePickerCtrl(page, IdPostDate, shown, wxDefaultPosition, wxDefaultSize, wxDP_DROPDOWN | wxDP_SHOWCENTURY);
  postTime_ = new wxTimePickerCtrl(page, IdPostTime, shown);
  when->Add(postDate_, 0, wxALIGN_CENTER_VERTICAL);
  when->Add(postTime_, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 8);
  // A greyed control shows no tooltip: the way to change it is said beside it.
  if (!shift_)
    when->Add(new wxStaticText(page, IdPostDateNote, "Hold Shift while opening Setup to change"), 0,
              wxLEFT | wxALIGN_CENTER_VERTICAL, 8);
  Row(grid, page, "Post Files Modified After:", when);
  Row(grid, page, "HTML Layout:", browseRow(html_, IdHtmlLayout, IdBrowseHtml, v.HtmlLayout));
  Row(grid, page, "PDF Layout:", browseRow(pdf_, IdPdfLayout, IdBrowsePdf, v.PdfLayout));
  top->Add(grid, 0, wxEXPAND | wxALL, 10);
  auto* checks = new wxBoxSizer(wxVERTICAL);
  AddChecks(page, checks, SetupPage::Computer, v);
  top->Add(checks, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  AddTips(page);
  page->SetSizer(top);
  // The cut-off moves only on purpose: Shift held when Setup was opened.
  if (!shift_) {
    postDate_->Disable();
    postTime_->Disable();
  }
  // The browse buttons are bound on the page by their ids.
  page->Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseFolder(); }, IdBrowseFolder);
  page->Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseLayout(true); }, IdBrowseHtml);
  page->Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseLayout(false); }, IdBrowsePdf);
  return page;
}

wxWindow* CSetupPropSheet::MakeWebsitePage() {
  auto* page = new wxPanel(GetBookCtrl(), 161);
  const CSetup& v = model_.Values;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = Grid();
  Row(grid, page, "Website URL:", Edit(page, IdWebsiteUrl, v.WebsiteUrl));
  Row(grid, page, "Index Template Filename:", Edit(page, IdIndexTemplate, v.IndexTemplateFilename));
  Row(grid, page, "Index Filename:", Edit(page, IdIndexFilename, v.IndexFilename));
  // Only the date shows here. TakeValues keeps the stored time of day.
  oldest_ = new wxDatePickerCtrl(page, IdOldestToIndex, ToWxDate(v.OldestToIndex), wxDefaultPosition, wxDefaultSize,
                                 wxDP_DROPDOWN | wxDP_SHOWCENTURY);
  auto* oldestRow = new wxBoxSizer(wxHORIZONTAL);
  oldestRow->Add(oldest_, 0);
  Row(grid, page, "Oldest To Index:", oldestRow);
  auto* daysRow = new wxBoxSizer(wxHORIZONTAL);
  days_ = new wxTextCtrl(page, IdDaysToIndex, Wx(std::to_string(v.DaysToIndex)), wxDefaultPosition, wxSize(90, -1));
  spin_ = new wxSpinButton(page, IdDaysSpin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  // The spin range is the field's own limits. The start value is clamped to Max because the spin
  // button cannot hold more.
  spin_->SetRange(int(DaysField().Min), int(DaysField().Max));
  spin_->SetValue(int(std::min<uint32_t>(v.DaysToIndex, DaysField().Max)));
  daysRow->Add(days_, 0, wxALIGN_CENTER_VERTICAL);
  daysRow->Add(spin_, 0, wxALIGN_CENTER_VERTICAL);
  daysRow->Add(new wxStaticText(page, wxID_ANY, "(0 = All)"), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 8);
  Row(grid, page, "Days To Index:", daysRow);
  Row(grid, page, "Score File Directory (on the website):", Edit(page, IdWebsiteScoreDir, v.WebsiteScoreFileDirectory));
  Row(grid, page, "Score File Template Filename:", Edit(page, IdScoreTemplate, v.ScoreFileTemplateFilename));
  top->Add(grid, 0, wxEXPAND | wxALL, 10);
  auto* checks = new wxBoxSizer(wxVERTICAL);
  AddChecks(page, checks, SetupPage::Website, v);
  top->Add(checks, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  AddTestButton(page, top);
  AddTips(page);
  page->SetSizer(top);
  // The spin button and the box show the same number.
  spin_->Bind(wxEVT_SPIN, [this](wxSpinEvent& e) { days_->ChangeValue(Wx(std::to_string(e.GetPosition()))); });
  // The spin button writes with ChangeValue, which sends no text event, so the two never loop.
  // Typed text moves the spin button only when it parses, and the button stays put while the text
  // is invalid.
  days_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    uint32_t typed = 0;
    std::string error;
    if (ParseDays(Utf8(days_->GetValue()), typed, error)) spin_->SetValue(int(typed));
  });
  return page;
}

wxWindow* CSetupPropSheet::MakeFtpPage() {
  auto* page = new wxPanel(GetBookCtrl(), 162);
  const CSetup& v = model_.Values;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = Grid();
  Row(grid, page, "Server:", Edit(page, IdFtpServer, v.FtpServer));
  Row(grid, page, "User:", Edit(page, IdFtpUser, v.FtpUser));
  // Kept as a member so that TakeValues can read it and the destructor can clear it.
  password_ =
      new wxTextCtrl(page, IdFtpPassword, Wx(model_.Password), wxDefaultPosition, wxSize(320, -1), wxTE_PASSWORD);
  Row(grid, page, "Password:", password_);
  Row(grid, page, "Directory:", Edit(page, IdFtpDirectory, v.FtpDirectory));
  top->Add(grid, 0, wxEXPAND | wxALL, 10);
  auto* checks = new wxBoxSizer(wxVERTICAL);
  AddChecks(page, checks, SetupPage::Ftp, v);
  top->Add(checks, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  AddTestButton(page, top);
  AddTips(page);
  page->SetSizer(top);
  return page;
}

void CSetupPropSheet::AddTestButton(wxWindow* page, wxSizer* top) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // IdTest is on both the Website and FTP pages; each page binds its own button.
  row->Add(new wxButton(page, IdTest, "&Test"), 0, wxALIGN_CENTER_VERTICAL);
  row->Add(new wxStaticText(page, wxID_ANY,
                            "Fetches both templates, logs in and lists the score file folder; uploads nothing."),
           0, wxLEFT | wxALIGN_CENTER_VERTICAL, 8);
  top->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  page->Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnTest(); }, IdTest);
}

void CSetupPropSheet::OnTest() {
  // Test writes the sheet into the model just as OK does. RunSetupCommand throws the model away if
  // the sheet is then cancelled.
  if (!TestSetup || !TakeValues()) return;
  // typed is true only when the password differs from the one the model started with.
  TestSetup(model_.Values, model_.Password, model_.Password != model_.PasswordStart());
}

void CSetupPropSheet::BrowseFolder() {
  // Does nothing when PickFolder has been cleared.
  if (!PickFolder) return;
  if (std::optional<std::string> chosen = PickFolder(folderStart_)) {
    folderStart_ = *chosen;
    folder_->ChangeValue(Wx(*chosen));
  }
}

void CSetupPropSheet::BrowseLayout(bool html) {
  // A reference, so the choice updates the right starting point.
  std::string& start = html ? htmlStart_ : pdfStart_;
  FileDialogRequest request;
  request.Title = html ? "Choose Dealwright Layout For HTML" : "Choose Dealwright Layout For PDF";
  request.InitialName = start;
  request.Filter = kLayoutFilter;
  const FileDialogResult answer = ui_.AskOpenFiles(request);
  // A cancel or an empty answer leaves the field as it was.
  if (!answer.Ok || answer.Paths.empty()) return;
  start = answer.Paths.front();
  (html ? html_ : pdf_)->ChangeValue(Wx(start));
}

// Both checks run before any value is written, so a failure leaves the model unchanged and puts
// the faulty field, selected, on show.
bool CSetupPropSheet::TakeValues() {
  uint32_t days = 0;
  std::string error;
  if (!ParseDays(Utf8(days_->GetValue()), days, error)) {
    GetBookCtrl()->SetSelection(WebsitePage);
    wxGenericMessageDialog box(this, Wx(error), "Tabulonix", wxOK | wxICON_EXCLAMATION);
    box.ShowModal();
    days_->SetFocus();
    days_->SelectAll();
    return false;
  }
  const std::string url = Text(PageWindow(WebsitePage), IdWebsiteUrl);
  if (std::string problem = WebsiteUrlProblem(url); !problem.empty()) {
    GetBookCtrl()->SetSelection(WebsitePage);
    wxGenericMessageDialog box(this, Wx(problem), "Tabulonix", wxOK | wxICON_EXCLAMATION);
    box.ShowModal();
    if (auto* edit = dynamic_cast<wxTextCtrl*>(Control(WebsitePage, IdWebsiteUrl))) {
      edit->SetFocus();
      edit->SelectAll();
    }
    return false;
  }
  CSetup& v = model_.Values;
  const wxWindow* computer = PageWindow(ComputerPage);
  const wxWindow* website = PageWindow(WebsitePage);
  const wxWindow* ftp = PageWindow(FtpPage);
  // Text fields are taken as typed, blanks included.
  v.ScoreFileDirectory = Utf8(folder_->GetValue());
  // The cut-off is written only when the pickers were enabled, that is with Shift held.
  if (shift_) {
    int h = 0, m = 0, s = 0;
    postTime_->GetTime(&h, &m, &s);
    v.PostFilesModifiedAfter = FromParts(v.PostFilesModifiedAfter, postDate_->GetValue(), h, m, s);
  }
  v.HtmlLayout = Utf8(html_->GetValue());
  v.PdfLayout = Utf8(pdf_->GetValue());
  TakeChecks(computer, SetupPage::Computer, v);
  v.WebsiteUrl = Text(website, IdWebsiteUrl);
  v.IndexTemplateFilename = Text(website, IdIndexTemplate);
  v.IndexFilename = Text(website, IdIndexFilename);
  {
    // Keeps the stored time of day under the new date, or midnight when the stored time cannot be
    // broken into parts.
    const LocalTimeParts p = BreakLocalTime(v.OldestToIndex);
    v.OldestToIndex = FromParts(v.OldestToIndex, oldest_->GetValue(), p.Valid ? p.Hour : 0, p.Valid ? p.Minute : 0,
                                p.Valid ? p.Second : 0);
  }
  // days is the number already parsed and checked above.
  v.DaysToIndex = days;
  v.WebsiteScoreFileDirectory = Text(website, IdWebsiteScoreDir);
  v.ScoreFileTemplateFilename = Text(website, IdScoreTemplate);
  TakeChecks(website, SetupPage::Website, v);
  v.FtpServer = Text(ftp, IdFtpServer);
  v.FtpUser = Text(ftp, IdFtpUser);
  // The password goes only to the model, not to v.
  model_.Password = Utf8(password_->GetValue());
  v.FtpDirectory = Text(ftp, IdFtpDirectory);
  TakeChecks(ftp, SetupPage::Ftp, v);
  return true;
}

void CSetupPropSheet::OnOk(wxCommandEvent&) {
  if (TakeValues()) EndModal(wxID_OK);
}

// Gives 0 when the sheet is cancelled, otherwise ApplySetup's result.
int RunSetupCommand(wxWindow* parent, CTabulonixApp& app, bool shiftDown) {
  // The model starts from the current setup and the present time.
  CSetupModel model(app.Setup(), Now());
  int rc = wxID_CANCEL;
  {
    CSetupPropSheet sheet(parent, model, shiftDown, app.Svc().Ui);
    sheet.TestSetup = [&app, &sheet](const CSetup& values, const std::string& password, bool typed) {
      CSetup tried = values;
      // The BridgeWebs flag is set from the server before the test, so the test sees it as it
      // would be kept.
      tried.SetFlag(setupflag::IsBridgeWebs, tried.ServerIsBridgeWebs());
      if (typed) {
        // A password typed here is tried as it would be kept, protected; it is not saved.
        const uint32_t scheme = app.Data().SetupState.MachinePasswordScheme;
        // Cleared first, so an empty password or a failed encryption is tested with no password at
        // all.
        tried.FtpPassword.clear();
        std::vector<uint8_t> block;
        uint32_t error = 0;
        if (!password.empty() && Encrypt(password, scheme, block, error)) {
          tried.FtpPassword = std::move(block);
          tried.FtpPasswordScheme = scheme;
        }
      }
      // The test dialog gets a function that runs the setup test and reports each step to onStep.
      // The steps vector lives only for that run.
      CSetupTestDlg dlg(&sheet, [&](const std::function<void(const SetupTestStep&)>& onStep) {
        std::vector<SetupTestStep> steps;
        return tx::TestSetup(app.Svc(), tried, steps, onStep);
      });
      dlg.ShowModal();
    };
    rc = sheet.ShowModal();
  }
  if (rc != wxID_OK) return 0;
  return app.ApplySetup(model);
}

}  // namespace tx::wxui
