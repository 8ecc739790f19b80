#include "apps/desktop/HistoryDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>

#include "application/TabulonixApp.h"
#include "apps/desktop/HelpWindow.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/ProgramIcon.h"
#include "apps/desktop/SizeBox.h"
#include "apps/desktop/TBListCtrl.h"
#include "apps/desktop/WxText.h"
#include "dialogs/ShortPath.h"

namespace tx::wxui {

namespace {

constexpr uint32_t kButtonFlags = StretchFlags::MoveX | StretchFlags::HalfX | StretchFlags::MoveY;
const std::vector<StretchPair> kHistoryStretch = {
    {CHistoryDlg::ListId, StretchFlags::StretchX | StretchFlags::StretchY},
    {CHistoryDlg::AddId, kButtonFlags},
    {CHistoryDlg::RemoveId, kButtonFlags},
    {wxID_OK, kButtonFlags},
    {wxID_CANCEL, kButtonFlags},
    {WxId(CHistoryDlg::HelpId), kButtonFlags},
};

}  // namespace

CHistoryDlg::CHistoryDlg(wxWindow* parent, CHistoryModel& model, CProfile* profile, AddFn add)
    : wxDialog(parent, wxID_ANY, "History", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(model),
      add_(std::move(add)) {
  SetProgramIcon(this);
  auto* top = new wxBoxSizer(wxVERTICAL);
  list_ = new CTBListCtrl(this, ListId, wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_SUNKEN);
  list_->CellText = [this](long row, int column) { return ShownText(row, ModelColumnOf(column)); };
  for (int c = 0; c < CHistoryModel::ColumnCount; ++c) shown_.push_back(c);
  AppendColumns();
  // The scorer's columns first. A list that cannot show its columns in another order (wx's
  // own list) gets them appended in that order, and the dialog applies the saved order and
  // widths itself; otherwise the list reorders them and the size box restores them.
  const std::vector<int> scorerFirst = {8, 9, 11, 10, 0, 1, 2, 3, 4, 5, 6, 7, 12};
  const bool reorders = !list_->GetColumnsOrder().empty();
  CSizeBox::ColumnsFn ownColumns;
  if (!reorders) {
    std::vector<int> positions(shown_.size());
    for (size_t k = 0; k < scorerFirst.size(); ++k) positions[size_t(scorerFirst[k])] = int(k);
    const SavedListColumns saved = profile ? LoadListColumns(*profile, PlacementKey) : SavedListColumns{};
    shown_ = ColumnDisplayOrder(positions, saved.Columns);
    list_->DeleteAllColumns();
    AppendColumns();
    for (int c = 0; c < CHistoryModel::ColumnCount && size_t(c) < saved.Columns.size(); ++c)
      if (const std::optional<int>& width = saved.Columns[size_t(c)].Width)
        list_->SetColumnWidth(ListColumnOf(c), *width);
    // Saved as the list would save them: per column of the model, its width and position.
    ownColumns = [this] {
      std::vector<ListColumn> columns;
      for (int c = 0; c < CHistoryModel::ColumnCount; ++c)
        columns.push_back({list_->GetColumnWidth(ListColumnOf(c)), ListColumnOf(c)});
      return columns;
    };
  }
  list_->SetMinSize(FromDIP(wxSize(860, 320)));
  top->Add(list_, 1, wxEXPAND | wxALL, 10);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, AddId, "Add..."), 0);
  buttons->Add(new wxButton(this, RemoveId, "Remove"), 0, wxLEFT, 6);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  buttons->Add(ok, 0, wxLEFT, 18);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxLEFT, 6);
  buttons->Add(new wxButton(this, WxId(HelpId), "Help"), 0, wxLEFT, 6);
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);
  // From here the stretch table places the controls.
  SetSizer(nullptr);
  ok->SetDefault();
  CentreOnParent();

  // A saved order, restored by the size box, replaces this one.
  if (reorders) list_->SetColumnsOrder(wxArrayInt(scorerFirst.begin(), scorerFirst.end()));
  // After the columns exist, so that their saved widths apply.
  sizeBox_ = std::make_unique<CSizeBox>(this, kHistoryStretch, profile, PlacementKey, true, std::move(ownColumns));
  ShowSortMarks();
  Fill();
  // Whole texts (paths keep their width: they are shortened to fit, whole in the tooltip), and
  // the event takes what a grown dialog adds.
  list_->FullCellText = [this](long row, int column) {
    const int c = ModelColumnOf(column);
    if (row < 0 || size_t(row) >= model_.RowCount() || c < 0 || CHistoryModel::Columns()[size_t(c)].ShortenedPath)
      return std::string();
    return model_.CellText(size_t(row), c);
  };
  list_->SetStretchColumn(ListColumnOf(8));
  list_->FitColumnsToContent(480);
  list_->SetFocus();

  list_->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
    if (ModelColumnOf(e.GetColumn()) >= 0) ClickHeader(ModelColumnOf(e.GetColumn()));
  });
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
    UpdateRemove();
    e.Skip();
  });
  list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) {
    UpdateRemove();
    e.Skip();
  });
  // Range selections of a virtual list do not report every row.
  FindWindow(RemoveId)->Bind(wxEVT_UPDATE_UI,
                             [this](wxUpdateUIEvent& e) { e.Enable(list_->GetSelectedItemCount() > 0); });
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { AddFiles(); }, AddId);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveSelected(); }, RemoveId);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { ShowHelp(this, guide::History); }, WxId(HelpId));
}

// The size box saves the placement as it goes, while the window is still whole.
CHistoryDlg::~CHistoryDlg() = default;

void CHistoryDlg::AppendColumns() {
  for (int c : shown_) {
    const HistoryColumn& col = CHistoryModel::Columns()[size_t(c)];
    // Sizes, times and dates are read whole, not guessed from a cut-off text.
    const char* sample = c == 3             ? "999,999 bytes"
                         : c == 4 || c == 7 ? "Wed Dec 30 23:59:59 2026"
                         : c == 11          ? "00/00/00"
                                            : "";
    list_->AppendColumnFitted(col.Heading, col.Align == HistoryAlign::Right ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                              col.Width, sample);
  }
}

int CHistoryDlg::ListColumnOf(int modelColumn) const {
  const auto at = std::find(shown_.begin(), shown_.end(), modelColumn);
  return at == shown_.end() ? -1 : int(at - shown_.begin());
}

int CHistoryDlg::ModelColumnOf(int listColumn) const {
  return listColumn >= 0 && size_t(listColumn) < shown_.size() ? shown_[size_t(listColumn)] : -1;
}

std::string CHistoryDlg::ShownText(long row, int column) const {
  if (row < 0 || size_t(row) >= model_.RowCount() || column < 0 || column >= CHistoryModel::ColumnCount) return {};
  std::string text = model_.CellText(size_t(row), column);
  if (!CHistoryModel::Columns()[size_t(column)].ShortenedPath || list_->FetchingTooltip()) return text;
  const int room = list_->GetColumnWidth(ListColumnOf(column)) - FromDIP(PathMargin);
  return ShortenPath(text, room, [this](std::string_view s) { return list_->GetTextExtent(Wx(std::string(s))).x; });
}

void CHistoryDlg::ShowSortMarks() {
  for (int c = 0; c < CHistoryModel::ColumnCount; ++c)
    if (model_.MarkOf(c) != SortMark::None) list_->SetSortMark(ListColumnOf(c), model_.MarkOf(c));
}

void CHistoryDlg::ClickHeader(int column) {
  list_->SetSortMark(ListColumnOf(model_.SortColumn()), SortMark::None);
  model_.ClickHeader(column);
  ShowSortMarks();
  Fill();
}

void CHistoryDlg::Fill() {
  for (long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
       item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    list_->SetItemState(item, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  list_->SetItemCount(long(model_.RowCount()));
  list_->Refresh();
  UpdateRemove();
}

void CHistoryDlg::UpdateRemove() {
  if (wxWindow* remove = FindWindow(RemoveId)) remove->Enable(list_->GetSelectedItemCount() > 0);
}

std::vector<size_t> CHistoryDlg::SelectedRows() const {
  std::vector<size_t> rows;
  for (long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
       item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    if (size_t(item) < model_.RowCount()) rows.push_back(size_t(item));
  return rows;
}

void CHistoryDlg::AddFiles() {
  if (!add_) return;
  if (add_(model_) == CHistoryModel::AddResult::Added) Fill();
}

void CHistoryDlg::RemoveSelected() {
  if (model_.Remove(SelectedRows())) Fill();
}

ViewHistoryResult RunViewHistory(CTabulonixApp& app, wxWindow* parent, CProfile* profile) {
  return app.ViewHistory([&](CHistoryModel& model) {
    CHistoryDlg dlg(parent, model, profile, [&app](CHistoryModel& m) {
      // The wait cursor while the score file directory is read; the boxes that follow suspend it.
      wxBusyCursor wait;
      return app.AddToHistory(m);
    });
    return dlg.ShowModal() == wxID_OK;
  });
}

}  // namespace tx::wxui
