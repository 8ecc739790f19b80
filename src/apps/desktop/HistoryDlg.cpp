#include "apps/desktop/HistoryDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/utils.h>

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
const std::vector<StretchPair> kStretch = {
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
  list_->CellText = [this](long row, int column) { return ShownText(row, column); };
  for (int c = 0; c < CHistoryModel::ColumnCount; ++c) {
    const HistoryColumn& col = CHistoryModel::Columns()[size_t(c)];
    // Sizes, times and dates are read whole, not guessed from a cut-off text.
    const char* sample = c == 3             ? "999,999 bytes"
                         : c == 4 || c == 7 ? "Wed Dec 30 23:59:59 2026"
                         : c == 11          ? "00/00/00"
                                            : "";
    list_->AppendColumnFitted(col.Heading, col.Align == HistoryAlign::Right ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                              col.Width, sample);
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

  // The scorer's columns first where the list can show its columns in another order; a saved
  // order, restored by the size box, replaces this one.
  if (!list_->GetColumnsOrder().empty()) {
    wxArrayInt order;
    for (int c : {8, 9, 11, 10, 0, 1, 2, 3, 4, 5, 6, 7, 12}) order.Add(c);
    list_->SetColumnsOrder(order);
  }
  // After the columns exist, so that their saved widths apply.
  sizeBox_ = std::make_unique<CSizeBox>(this, kStretch, profile, PlacementKey, true);
  ShowSortMarks();
  Fill();
  // Whole texts (paths keep their width: they are shortened to fit, whole in the tooltip), and
  // the event takes what a grown dialog adds.
  list_->FullCellText = [this](long row, int column) {
    if (row < 0 || size_t(row) >= model_.RowCount() || CHistoryModel::Columns()[size_t(column)].ShortenedPath)
      return std::string();
    return model_.CellText(size_t(row), column);
  };
  list_->SetStretchColumn(8);
  list_->FitColumnsToContent(480);
  list_->SetFocus();

  list_->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
    if (e.GetColumn() >= 0) ClickHeader(e.GetColumn());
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

std::string CHistoryDlg::ShownText(long row, int column) const {
  if (row < 0 || size_t(row) >= model_.RowCount() || column < 0 || column >= CHistoryModel::ColumnCount) return {};
  std::string text = model_.CellText(size_t(row), column);
  if (!CHistoryModel::Columns()[size_t(column)].ShortenedPath || list_->FetchingTooltip()) return text;
  const int room = list_->GetColumnWidth(column) - FromDIP(PathMargin);
  return ShortenPath(text, room, [this](std::string_view s) { return list_->GetTextExtent(Wx(std::string(s))).x; });
}

void CHistoryDlg::ShowSortMarks() {
  for (int c = 0; c < CHistoryModel::ColumnCount; ++c)
    if (model_.MarkOf(c) != SortMark::None) list_->SetSortMark(c, model_.MarkOf(c));
}

void CHistoryDlg::ClickHeader(int column) {
  list_->SetSortMark(model_.SortColumn(), SortMark::None);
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
