#pragma once
// Setup: the property sheet with the pages Computer, Website and FTP over the core's Setup
// model. The pages edit the model's copies; nothing reaches the setup record until the caller
// applies the model after OK.
#include <wx/propdlg.h>

#include <functional>
#include <optional>
#include <string>

class wxTextCtrl;
class wxCheckBox;
class wxDatePickerCtrl;
class wxTimePickerCtrl;
class wxSpinButton;

namespace tx {
struct CSetup;
class CSetupModel;
class CTabulonixApp;
class IUi;
}  // namespace tx

namespace tx::wxui {

class CSetupPropSheet : public wxPropertySheetDialog {
 public:
  // Control numbers of the pages (check box 1093 is on every page). The check boxes and the
  // range of Days To Index follow the setup fields' table (dialogs/SetupFields.h).
  enum : int {
    IdScoreFileDirectory = 1068,
    IdBrowseFolder = 1069,
    IdPostDate = 1058,
    IdPostTime = 1059,
    IdHtmlLayout = 1090,
    IdBrowseHtml = 1088,
    IdPdfLayout = 1095,
    IdBrowsePdf = 1097,
    IdCheck1093 = 1093,
    IdWebsiteUrl = 1080,
    IdIndexTemplate = 1076,
    IdIndexFilename = 1089,
    IdOldestToIndex = 1092,
    IdDaysToIndex = 1044,
    IdDaysSpin = 1043,
    IdWebsiteScoreDir = 1082,
    IdScoreTemplate = 1072,
    IdMultiPage = 1121,
    IdLinkPdf = 1098,
    IdRebuild = 1099,
    IdPhoneViewport = 1100,
    IdFtpServer = 1073,
    IdFtpUser = 1074,
    IdFtpPassword = 1075,
    IdFtpDirectory = 1081,
    IdPassive = 1094,
    IdAlertNoBws = 1091,
    IdTest = 1200,  // on the Website and FTP pages
    IdPostDateNote = 1201,
  };
  enum Page { ComputerPage = 0, WebsitePage = 1, FtpPage = 2 };
  static constexpr const char* FolderTitle = "Select directory that Tabulonix will search for score files";

  // shiftDown: the Shift key's state when the command started; only then can the two pickers
  // of "Post Files Modified After:" be changed. ui asks for the layout files.
  CSetupPropSheet(wxWindow* parent, CSetupModel& model, bool shiftDown, IUi& ui);
  ~CSetupPropSheet() override;

  // The folder picker; by default the system's, which refuses a name that is not a folder.
  // Gets the starting folder, returns the chosen one or nothing for Cancel.
  std::function<std::optional<std::string>(const std::string& start)> PickFolder;
  // Test: tries the values as they stand in the pages (password: the box's text, and whether
  // it was typed here); nothing is kept.
  std::function<void(const CSetup& values, const std::string& password, bool typed)> TestSetup;

  wxWindow* PageWindow(Page page) const;
  wxWindow* Control(Page page, int id) const;

  // Reads the controls back into the model; false (after the range message, with the Website
  // page shown and the field selected) when Days To Index is not a whole number in range.
  bool TakeValues();

 private:
  wxWindow* MakeComputerPage();
  wxWindow* MakeWebsitePage();
  wxWindow* MakeFtpPage();
  void OnOk(wxCommandEvent& e);
  void BrowseFolder();
  void BrowseLayout(bool html);
  // The Test button's row at the foot of a page.
  void AddTestButton(wxWindow* page, wxSizer* top);
  void OnTest();

  CSetupModel& model_;
  IUi& ui_;
  bool shift_;
  // What the browse buttons start at: the opening values or the last picked, never typed text.
  std::string folderStart_, htmlStart_, pdfStart_;
  wxTextCtrl *folder_ = nullptr, *html_ = nullptr, *pdf_ = nullptr;
  wxDatePickerCtrl* postDate_ = nullptr;
  wxTimePickerCtrl* postTime_ = nullptr;
  wxDatePickerCtrl* oldest_ = nullptr;
  wxTextCtrl* days_ = nullptr;
  wxSpinButton* spin_ = nullptr;
  wxTextCtrl* password_ = nullptr;
};

// The Setup command: the sheet over the application's setup, applied on OK (one logfile line
// per change, a save when anything changed). Returns the number of changes.
int RunSetupCommand(wxWindow* parent, CTabulonixApp& app, bool shiftDown);

}  // namespace tx::wxui
