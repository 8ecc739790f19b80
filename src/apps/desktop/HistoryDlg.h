#pragma once
// History: the upload history's records in a sortable list over a working copy, with Add...
// (score files declared posted by hand) and Remove. The caller commits the copy only after OK
// with changes (ViewHistory).
#include <wx/dialog.h>

#include <functional>
#include <memory>

#include "dialogs/HistoryModel.h"

namespace tx {
class CProfile;
class CTabulonixApp;
}  // namespace tx

namespace tx::wxui {

class CSizeBox;
class CTBListCtrl;

class CHistoryDlg : public wxDialog {
 public:
  static constexpr int ListId = 1087;
  static constexpr int AddId = 1124;
  static constexpr int RemoveId = 1093;
  static constexpr int HelpId = 57670;
  static constexpr const char* PlacementKey = "HistoryDialog";
  // Room left beside a shortened path in its column.
  static constexpr int PathMargin = 12;

  // add: Add... as the application runs it (new files confirmed in Add Score Files mode).
  using AddFn = std::function<CHistoryModel::AddResult(CHistoryModel&)>;
  CHistoryDlg(wxWindow* parent, CHistoryModel& model, CProfile* profile, AddFn add);
  ~CHistoryDlg() override;

  CTBListCtrl* List() const { return list_; }
  CSizeBox* SizeBox() const { return sizeBox_.get(); }

  // The cell text the list shows: columns 0, 2 and 5 shortened to fit unless the tooltip asks.
  std::string ShownText(long row, int column) const;
  // The handlers (tests drive these too).
  void ClickHeader(int column);
  void AddFiles();
  void RemoveSelected();
  std::vector<size_t> SelectedRows() const;

 private:
  void Fill();
  void ShowSortMarks();
  void UpdateRemove();

  CHistoryModel& model_;
  AddFn add_;
  CTBListCtrl* list_ = nullptr;
  std::unique_ptr<CSizeBox> sizeBox_;
};

// The View History command with this dialog: the copy, the dialog, the commit or cancel.
ViewHistoryResult RunViewHistory(CTabulonixApp& app, wxWindow* parent, CProfile* profile);

}  // namespace tx::wxui
