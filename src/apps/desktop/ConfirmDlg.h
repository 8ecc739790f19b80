#pragma once
// Confirm Posting (and, in its second mode, Add Score Files): the score files with check
// boxes, "Check All", hand record files by a click on their cell or from the context menu.
// The rows' check boxes reach the records' Selected flags only through the model's Ok().
#include <wx/dialog.h>

#include <memory>

#include "dialogs/ConfirmModel.h"

class wxCheckBox;
class wxMenu;

namespace tx {
class CProfile;
}

namespace tx::wxui {

class CSizeBox;
class CTBListCtrl;

class CConfirmDlg : public wxDialog {
 public:
  // Control and command numbers.
  static constexpr int ListId = 1087;
  static constexpr int CheckAllId = 1093;
  static constexpr int HelpId = 57670;
  static constexpr int ClearHandRecordsCommand = 32819;
  static constexpr int SelectHandRecordsCommand = 32820;
  static constexpr const char* PlacementKey = "ConfirmDialog";

  // The model must be open (rows filled).
  CConfirmDlg(wxWindow* parent, CConfirmModel& model, CProfile* profile);
  ~CConfirmDlg() override;

  CTBListCtrl* List() const { return list_; }
  wxCheckBox* CheckAllBox() const { return checkAll_; }
  CSizeBox* SizeBox() const { return sizeBox_.get(); }

  // What the user does, as the handlers run it (tests drive these too).
  void ClickHandRecordsCell(long row);
  // The context menu with its commands enabled by the rule (null when it does not open).
  std::unique_ptr<wxMenu> MakeContextMenu();
  void RunCommand(int command);

 private:
  void Fill();
  void UpdateCheckAll();
  void ShowHandRecords(long row);
  void ShowAllHandRecords();
  void SyncSelection();
  void OnItemChecked(bool checked, long row);
  void OnCheckAll(wxCommandEvent& e);
  void OnOk(wxCommandEvent& e);
  void OnLeftDown(wxMouseEvent& e);
  void OnContextMenu(wxContextMenuEvent& e);

  CConfirmModel& model_;
  CTBListCtrl* list_ = nullptr;
  wxCheckBox* checkAll_ = nullptr;
  std::unique_ptr<CSizeBox> sizeBox_;
  int populating_ = 0;
};

}  // namespace tx::wxui
