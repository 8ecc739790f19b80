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

  // The list's column that shows a column of the model, and the other way round (they differ
  // where the list cannot reorder its columns and the dialog shows them in its own order).
  int ListColumnOf(int modelColumn) const;
  int ModelColumnOf(int listColumn) const;

  // The cell text the list shows for a column of the model: columns 0, 2 and 5 shortened to fit
  // unless the tooltip asks.
  std::string ShownText(long row, int column) const;
  // The handlers (tests drive these too); column: of the model.
  void ClickHeader(int column);
  void AddFiles();
  void RemoveSelected();
  std::vector<size_t> SelectedRows() const;

 private:
  void AppendColumns();
  void Fill();
  void ShowSortMarks();
  void UpdateRemove();

  CHistoryModel& model_;
  AddFn add_;
  CTBListCtrl* list_ = nullptr;
  // The model's column shown in each of the list's columns.
  std::vector<int> shown_;
  std::unique_ptr<CSizeBox> sizeBox_;
};

// The View History command with this dialog: the copy, the dialog, the commit or cancel.
ViewHistoryResult RunViewHistory(CTabulonixApp& app, wxWindow* parent, CProfile* profile);

}  // namespace tx::wxui
