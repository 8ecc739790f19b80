/*
 * Shows a CConfirmModel in a resizable dialog: a report list with a check box on each row, a
 * three-state Check All box, and OK, Cancel and Help. The model holds all state, and the dialog
 * mirrors it. Each list check goes into the model, and each model change is copied back to the
 * list. The populating_ counter stops the dialog's own CheckItem calls from echoing back as user
 * checks. The list selection is copied into the model before the context menu or a hand-record
 * command runs. In ConfirmPosting mode, a click on the hand-records cell or a menu command
 * rewrites that column. After the first layout, CSizeBox places the controls by the stretch table
 * and stores the window placement under PlacementKey.
 */
#include "apps/desktop/ConfirmDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>
#include <string_view>

#include "apps/desktop/HelpWindow.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/ProgramIcon.h"
#include "apps/desktop/SizeBox.h"
#include "apps/desktop/TBListCtrl.h"
#include "apps/desktop/WxText.h"
#include "platform/Profile.h"

namespace tx::wxui {

namespace {

// The list stretches both ways as the dialog is resized; the three buttons move with the edges
// instead of stretching.
const std::vector<StretchPair> kConfirmStretch = {
    {CConfirmDlg::ListId, StretchFlags::StretchX | StretchFlags::StretchY},
    {wxID_OK, StretchFlags::MoveX | StretchFlags::HalfX | StretchFlags::MoveY},
    {wxID_CANCEL, StretchFlags::MoveX | StretchFlags::HalfX | StretchFlags::MoveY},
    {WxId(CConfirmDlg::HelpId), StretchFlags::MoveX | StretchFlags::HalfX | StretchFlags::MoveY},
};

// Any alignment other than Centre or Right becomes left.
wxListColumnFormat Format(ColumnAlign a) {
  return a == ColumnAlign::Centre  ? wxLIST_FORMAT_CENTRE
         : a == ColumnAlign::Right ? wxLIST_FORMAT_RIGHT
                                   : wxLIST_FORMAT_LEFT;
}

}  // namespace

CConfirmDlg::CConfirmDlg(wxWindow* parent, CConfirmModel& model, CProfile* profile)
    : wxDialog(parent, wxID_ANY, Wx(model.Title()), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(model) {
  SetProgramIcon(this);
  // Raised for the whole construction, so check events from setup and Fill do not reach the model
  // and UpdateCheckAll does nothing until it is lowered at the end.
  ++populating_;

  auto* top = new wxBoxSizer(wxVERTICAL);
  checkAll_ = new wxCheckBox(this, CheckAllId, "Check All", wxDefaultPosition, wxDefaultSize, wxCHK_3STATE);
  top->Add(checkAll_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  list_ = new CTBListCtrl(this, ListId, wxLC_REPORT | wxBORDER_SUNKEN);
  list_->EnableCheckBoxes();
  int listWidth = 0;
  for (int c = 0; c < CConfirmModel::ColumnCount; ++c) {
    const ConfirmColumn& col = CConfirmModel::Columns()[size_t(c)];
    // Room for the check box in the first column, and for a whole date.
    list_->AppendColumnFitted(col.Heading, Format(col.Align), col.Width + (c == 0 ? 24 : 0), c == 5 ? "00/00/00" : "");
    listWidth += list_->GetColumnWidth(c);
  }
  top->Add(list_, 1, wxEXPAND | wxALL, 10);
  // The minimum width is the sum of the column widths plus a 24-DIP margin; the minimum height is
  // 200 DIP.
  list_->SetMinSize(wxSize(listWidth + FromDIP(24), FromDIP(200)));

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  buttons->Add(ok, 0);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxLEFT, 6);
  buttons->Add(new wxButton(this, WxId(HelpId), "Help"), 0, wxLEFT, 6);
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  // The sizer is used once, to compute the natural size and positions of the controls.
  SetSizerAndFit(top);
  // From here the stretch table places the controls.
  SetSizer(nullptr);
  ok->SetDefault();
  CentreOnParent();

  // A size the scorer left is kept; only a first opening widens the dialog to its columns.
  const bool placed = profile && !profile->GetString(PlacementKey, "WindowRect", "").empty();
  sizeBox_ = std::make_unique<CSizeBox>(this, kConfirmStretch, profile, PlacementKey, true);
  Fill();
  // Whole texts where there is room, and the event takes what a grown dialog adds.
  for (int c = 0; c < CConfirmModel::ColumnCount; ++c)
    if (std::string_view(CConfirmModel::Columns()[size_t(c)].Heading) == "Event") list_->SetStretchColumn(c);
  list_->FitColumnsToContent(360, 0, 24);
  // A dialog wide enough for its columns, as far as the screen allows.
  const int lack = list_->NeededWidth() + FromDIP(24) - list_->GetClientSize().x;
  const int room = wxDisplay(this).GetClientArea().width - GetSize().x;
  if (!placed && lack > 0 && room > 0) SetSize(GetSize() + wxSize(std::min(lack, room), 0));
  // Once the counter is back to zero, UpdateCheckAll sets the Check All box and OK from the filled
  // model.
  --populating_;
  UpdateCheckAll();
  list_->SetFocus();

  list_->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& e) { OnItemChecked(true, e.GetIndex()); });
  list_->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& e) { OnItemChecked(false, e.GetIndex()); });
  // Skip lets the list keep its own selection handling; the model only follows it.
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
    SyncSelection();
    e.Skip();
  });
  list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) {
    SyncSelection();
    e.Skip();
  });
  // Left clicks are caught on the window that holds the rows, where the hand-records cell is
  // found.
  list_->RowWindow()->Bind(wxEVT_LEFT_DOWN, &CConfirmDlg::OnLeftDown, this);
  list_->Bind(wxEVT_CONTEXT_MENU, &CConfirmDlg::OnContextMenu, this);
  checkAll_->Bind(wxEVT_CHECKBOX, &CConfirmDlg::OnCheckAll, this);
  Bind(wxEVT_BUTTON, &CConfirmDlg::OnOk, this, wxID_OK);
  // The list takes Enter for itself; in this dialog Enter in the list means OK.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    wxWindow* focus = FindFocus();
    const bool inList = focus && (focus == list_ || focus->GetParent() == list_);
    // Plain Enter or keypad Enter with focus on the list or one of its children raises a real OK
    // button event, so OnOk's check still applies; every other key goes on as usual.
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && inList && !e.HasAnyModifiers()) {
      wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
      press.SetEventObject(FindWindow(wxID_OK));
      GetEventHandler()->ProcessEvent(press);
      return;
    }
    e.Skip();
  });
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { ShowHelp(this, guide::ConfirmPosting); }, WxId(HelpId));
  // Both context-menu ids are mapped back through CommandOf to one RunCommand.
  Bind(
      wxEVT_MENU, [this](wxCommandEvent& e) { RunCommand(CommandOf(e.GetId())); }, WxId(ClearHandRecordsCommand));
  Bind(
      wxEVT_MENU, [this](wxCommandEvent& e) { RunCommand(CommandOf(e.GetId())); }, WxId(SelectHandRecordsCommand));
}

// The size box saves the placement as it goes, while the window is still whole.
CConfirmDlg::~CConfirmDlg() = default;

// Rebuilds every row from the model, and list row n is model row n. CheckItem raises check events,
// which populating_ keeps away from the model.
void CConfirmDlg::Fill() {
  ++populating_;
  list_->DeleteAllItems();
  for (size_t row = 0; row < model_.RowCount(); ++row) {
    const long item = list_->InsertItem(long(row), Wx(model_.CellText(row, 0)));
    for (int c = 1; c < CConfirmModel::ColumnCount; ++c) list_->SetItem(item, c, Wx(model_.CellText(row, c)));
    list_->CheckItem(item, model_.IsChecked(row));
  }
  --populating_;
}

// Does nothing while populating. Otherwise it maps the model's three states onto the box and
// enables OK only when the model allows it.
void CConfirmDlg::UpdateCheckAll() {
  if (populating_ > 0) return;
  switch (model_.GetCheckAllState()) {
    case CheckAllState::Checked: checkAll_->Set3StateValue(wxCHK_CHECKED); break;
    case CheckAllState::Unchecked: checkAll_->Set3StateValue(wxCHK_UNCHECKED); break;
    case CheckAllState::Indeterminate: checkAll_->Set3StateValue(wxCHK_UNDETERMINED); break;
  }
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(model_.IsOkEnabled());
}

void CConfirmDlg::OnItemChecked(bool checked, long row) {
  // Echoed events and indexes outside the model are dropped.
  if (populating_ > 0 || row < 0 || size_t(row) >= model_.RowCount()) return;
  model_.SetChecked(size_t(row), checked);
  UpdateCheckAll();
}

// The model decides the new checks for every row. They are copied back without echo, and
// UpdateCheckAll then overwrites the value the box toggled itself to.
void CConfirmDlg::OnCheckAll(wxCommandEvent&) {
  model_.ClickCheckAll();
  ++populating_;
  for (size_t row = 0; row < model_.RowCount(); ++row) list_->CheckItem(long(row), model_.IsChecked(row));
  --populating_;
  UpdateCheckAll();
}

// Both the OK button and Enter in the list come here, so a disabled model state never closes the
// dialog.
void CConfirmDlg::OnOk(wxCommandEvent&) {
  // The check boxes are copied to the records by the caller through the model.
  if (model_.IsOkEnabled()) EndModal(wxID_OK);
}

// Collects every selected item in list order. Indexes beyond the model's rows are skipped, and
// SelectOnly replaces the model's selection with the rest.
void CConfirmDlg::SyncSelection() {
  std::vector<size_t> rows;
  for (long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
       item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    if (size_t(item) < model_.RowCount()) rows.push_back(size_t(item));
  model_.SelectOnly(rows);
}

// Only the hand-records column of that row is rewritten from the model.
void CConfirmDlg::ShowHandRecords(long row) {
  list_->SetItem(row, CConfirmModel::HandRecordsColumn,
                 Wx(model_.CellText(size_t(row), CConfirmModel::HandRecordsColumn)));
}

void CConfirmDlg::ShowAllHandRecords() {
  for (size_t row = 0; row < model_.RowCount(); ++row) ShowHandRecords(long(row));
}

// Acts only in ConfirmPosting mode on a valid row, and redraws the cell only when ClickHandRecords
// returns true.
void CConfirmDlg::ClickHandRecordsCell(long row) {
  if (model_.Mode() != ConfirmMode::ConfirmPosting || row < 0 || size_t(row) >= model_.RowCount()) return;
  if (model_.ClickHandRecords(size_t(row))) ShowHandRecords(row);
}

void CConfirmDlg::OnLeftDown(wxMouseEvent& e) {
  // Skipped first, so the list still selects the clicked row.
  e.Skip();
  if (model_.Mode() != ConfirmMode::ConfirmPosting) return;
  const ListCell cell = list_->CellAt(e.GetPosition());
  if (cell.Row < 0 || cell.Column != CConfirmModel::HandRecordsColumn) return;
  // After the click is done with: the file dialog must not open inside the list's mouse handling.
  CallAfter([this, row = cell.Row] { ClickHandRecordsCell(row); });
}

// The selection is synced first so the model judges the rows selected now. A null result means no
// menu, and both items share one enabled state.
std::unique_ptr<wxMenu> CConfirmDlg::MakeContextMenu() {
  SyncSelection();
  if (!model_.CanShowContextMenu()) return nullptr;
  auto menu = std::make_unique<wxMenu>();
  menu->Append(WxId(ClearHandRecordsCommand), "&Clear Hand Records");
  menu->Append(WxId(SelectHandRecordsCommand), "&Select Hand Records...");
  const bool enabled = model_.HandRecordCommandsEnabled();
  menu->Enable(WxId(ClearHandRecordsCommand), enabled);
  menu->Enable(WxId(SelectHandRecordsCommand), enabled);
  return menu;
}

void CConfirmDlg::OnContextMenu(wxContextMenuEvent& e) {
  std::unique_ptr<wxMenu> menu = MakeContextMenu();
  if (!menu) return;
  wxPoint at = e.GetPosition();
  // From the keyboard: beside the first selected row.
  if (at == wxDefaultPosition) {
    const long first = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    wxRect r;
    if (first >= 0 && list_->GetItemRect(first, r))
      at = list_->ClientToScreen(r.GetBottomLeft());
    else
      at = list_->GetScreenPosition();
  }
  // PopupMenu takes client coordinates, so the screen point is converted back.
  list_->PopupMenu(menu.get(), list_->ScreenToClient(at));
}

// Enablement is checked again here. Clear always redraws every row, while Select redraws only when
// the model returns true.
void CConfirmDlg::RunCommand(int command) {
  SyncSelection();
  if (!model_.HandRecordCommandsEnabled()) return;
  if (command == ClearHandRecordsCommand) {
    model_.ClearHandRecords();
    ShowAllHandRecords();
  } else if (command == SelectHandRecordsCommand) {
    if (model_.SelectHandRecordsForSelection()) ShowAllHandRecords();
  }
}

}  // namespace tx::wxui
