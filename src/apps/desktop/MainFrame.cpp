/*
 * The main window: it builds the dialog bar, the browser view, a five-pane status bar, the menus
 * and the keys, then sends every menu item, key, button and start-page link through RunCommand,
 * which first checks IsCommandEnabled. Browser, edit, pane, view, About and help commands are
 * handled here. Every other command goes to the IAppCommands object, which may be null; those
 * commands are disabled then. Menu ids are command numbers packed by WxId and unpacked by
 * CommandOf. Idle events refresh the button states, the Post Games label, the title, the recent
 * menu and the lock-key panes. A close asked for while an operation runs is vetoed and kept in two
 * flags: one is read back once by TakeQuitRequest, the other closes the window when a command
 * returns with nothing busy.
 */
#include "apps/desktop/MainFrame.h"

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>

#include "apps/desktop/AboutDlg.h"
#include "apps/desktop/BrowserView.h"
#include "apps/desktop/DialogBar.h"
#include "apps/desktop/HelpWindow.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/LogViewer.h"
#include "apps/desktop/ProgramIcon.h"
#include "apps/desktop/SizeBox.h"
#include "apps/desktop/WxText.h"
#include "dialogs/BrowserState.h"
#include "dialogs/SizeLayout.h"
#include "log/Logfile.h"
#include "platform/Profile.h"
#include "platform/Utf8Path.h"
#include "scorefile/HtmlText.h"
#include "status/StatusChannel.h"
#include "status/Ui.h"

namespace tx::wxui {

namespace {

// Ctrl+S has no menu entry. IsCommandEnabled asks about Save As for it, but RunCommand passes this
// number itself to the app.
constexpr int kIdFileSave = 57603;
// The recent menu holds at most four files, with commands IdRecentFirst to IdRecentFirst + 3.
constexpr int kRecentCount = 4;

// These commands take their enabled state from the browser view, not from the app.
bool IsBrowserCommand(int id) {
  return id == IdBack || id == IdForward || id == IdStop || id == IdRefresh || id == IdViewSource;
}

// Reads the Shift key as it is at the moment of the call, not as it was when the event was made.
bool ShiftDown() { return wxGetKeyState(WXK_SHIFT); }

}  // namespace

CMainFrame::CMainFrame(Services& services, CWxStatusSink& sink, IAppCommands* commands)
    : wxFrame(nullptr, wxID_ANY, "Untitled - Tabulonix", wxDefaultPosition, wxSize(900, 700)),
      services_(services),
      sink_(sink),
      commands_(commands) {
  // A stored placement replaces the default 900 by 700 size. With none stored, the default stays.
  if (std::optional<CRect> r = LoadWindowRect(services_.Profile, MainWindowPlacementKey, Monitors())) SetSize(ToWx(*r));
  SetProgramIcon(this);

  // Status bar: main pane, network pane (150 pixels, empty), Caps, Num and Scroll Lock.
  wxStatusBar* status = CreateStatusBar(5);
  // -1 lets the main pane take the rest of the width. Panes 2 to 4 hold the lock-key texts that
  // OnIdle writes.
  const int widths[] = {-1, 150, 40, 40, 40};
  status->SetStatusWidths(5, widths);

  bar_ = new CTBDialogBar(this, &services_.Profile);
  // The view reports each new address to the status channel and calls back to refresh the buttons.
  view_ = new CTabulonixView(
      this, &services_.Profile, [this](const std::string& url) { services_.Status.ShowAddress(url); },
      [this] { UpdateCommands(); });
  // For a link such as "tabulonix:recent-2", the 17-character prefix is skipped and atoi gives 2,
  // so IdRecentFirst + 2 runs. RunCommand's enabled check drops numbers past the shown list.
  view_->OnProgramLink = [this](const std::string& link) {
    if (link == "tabulonix:open")
      RunCommand(IdFileOpen);
    else if (link == "tabulonix:setup")
      RunCommand(IdSetup);
    else if (link == "tabulonix:help")
      RunCommand(IdHelpTopics);
    else if (link.rfind("tabulonix:recent-", 0) == 0)
      RunCommand(IdRecentFirst + std::atoi(link.c_str() + 17));
  };
  // The bar keeps its own height and the view takes all the space left.
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(bar_, 0, wxEXPAND);
  sizer->Add(view_, 1, wxEXPAND);
  SetSizer(sizer);

  // The viewer lives as long as the frame; its window is made only when View > Logfile is first
  // used.
  logViewer_ = std::make_unique<CLogViewer>(services_.Log, &services_.Profile, services_.Ui);
  CreateMenus();
  CreateKeys();

  // Every menu and accelerator event arrives here. OnCommand passes on ids that CommandOf cannot
  // map.
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUi, this);
  Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);

  // From here on, status messages reach this window. OnClose and the destructor detach it again.
  sink_.Attach(this);
  UpdateCommands();
  // Enter presses the default button, not the read-only address box.
  bar_->PostGamesButton()->SetFocus();
}

// Detaching here as well covers a destruction that does not pass through OnClose.
CMainFrame::~CMainFrame() { sink_.Attach(nullptr); }

// A new command object redraws the recent list and the button states at once, without waiting for
// the next idle event.
void CMainFrame::SetCommands(IAppCommands* commands) {
  commands_ = commands;
  UpdateRecentMenu();
  UpdateCommands();
}

// The title and both parts of each path go through HtmlText before they enter the page. Link
// "recent-N" follows the order of recent, so it reaches OpenRecent(N). For example,
// "/home/club/setup.tbx" shows "setup.tbx" with "/home/club" beside it.
std::string CMainFrame::StartPageHtml(const std::string& documentTitle, const std::vector<std::string>& recent) {
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tabulonix</title><style>"
      "body{font-family:sans-serif;margin:2em;max-width:40em;line-height:1.5;color:#222}"
      "h1{font-size:1.5em}a{color:#0645ad}li{margin:0.3em 0}.big a{font-size:1.15em}"
      ".path{color:#555;font-size:0.9em}</style></head><body>"
      "<h1>Tabulonix</h1><p>Post your club's results to its website.</p><ul class=\"big\">"
      "<li><a id=\"open\" href=\"tabulonix:open\">Open the club's setup file...</a></li>"
      "<li><a id=\"setup\" href=\"tabulonix:setup\">Run Setup</a> to enter the website, templates and FTP "
      "account (its Test button tries them)</li>"
      "<li><a id=\"help\" href=\"tabulonix:help\">Read the user's guide</a></li></ul>";
  // An empty title, as with no command object, leaves this line out.
  if (!documentTitle.empty())
    html += "<p>Setup in use: <b>" + HtmlText(documentTitle) + "</b>. After the game, press Post Games (F4).</p>";
  if (!recent.empty()) {
    html += "<h2 style=\"font-size:1.1em\">Recent setup files</h2><ul>";
    for (size_t i = 0; i < recent.size(); ++i) {
      const std::filesystem::path p = PathFromUtf8(recent[i]);
      html += "<li><a id=\"recent-" + std::to_string(i) + "\" href=\"tabulonix:recent-" + std::to_string(i) + "\">" +
              HtmlText(Utf8FromPath(p.filename())) + "</a> <span class=\"path\">" +
              HtmlText(Utf8FromPath(p.parent_path())) + "</span></li>";
    }
    html += "</ul>";
  }
  return html + "</body></html>";
}

// With a null command object, the page has neither a title nor recent files.
void CMainFrame::ShowStartPage() {
  view_->ShowLocalPage(StartPageHtml(commands_ ? commands_->DocumentTitle() : std::string(),
                                     commands_ ? commands_->RecentFiles() : std::vector<std::string>()));
}

// Each item is made with WxId so that CommandOf can map its id back. The text after a tab is the
// item's shortcut key.
void CMainFrame::CreateMenus() {
  auto* file = new wxMenu;
  file->Append(WxId(IdCancel), "&Cancel");
  file->Append(WxId(IdRepost), "&Repost...\tShift+F4");
  file->Append(WxId(IdPost), "&Post...");
  file->Append(WxId(IdPreviewPostGames), "Pre&view Post Games");
  file->AppendSeparator();
  file->Append(WxId(IdExit), "E&xit");

  auto* edit = new wxMenu;
  edit->Append(WxId(IdEditUndo), "&Undo\tCtrl+Z");
  edit->AppendSeparator();
  edit->Append(WxId(IdEditCut), "Cu&t\tCtrl+X");
  edit->Append(WxId(IdEditCopy), "&Copy\tCtrl+C");
  edit->Append(WxId(IdEditPaste), "&Paste\tCtrl+V");

  auto* view = new wxMenu;
  view->AppendCheckItem(WxId(IdViewStatusBar), "&Status Bar");
  view->AppendSeparator();
  view->Append(WxId(IdBack), "&Back\tAlt+Left");
  view->Append(WxId(IdForward), "&Forward\tAlt+Right");
  view->Append(WxId(IdStop), "Sto&p\tEsc");
  view->Append(WxId(IdRefresh), "&Refresh\tF5");
  view->AppendSeparator();
  view->Append(WxId(IdViewHistory), "&History");
  view->Append(WxId(IdViewLogfile), "&Logfile", "Open a window to view the Tabulonix logfile");
  view->Append(WxId(IdViewSource), "Sour&ce");

  auto* index = new wxMenu;
  index->Append(WxId(IdIndexWebsite), "Index &Website");
  index->Append(WxId(IdCreateIndex), "&Create Index");
  index->Append(WxId(IdPublishIndex), "&Publish Index");

  auto* setupFile = new wxMenu;
  setupFile->Append(WxId(IdFileOpen), "&Open...\tCtrl+O");
  setupFile->Append(WxId(IdFileSaveAs), "&Save As...");
  setupFile->Append(WxId(IdFileNew), "&New\tCtrl+N");
  setupFile->AppendSeparator();
  setupFile->Append(WxId(IdEraseHistory), "&Erase Upload History");
  setupFile->AppendSeparator();
  // Kept so that UpdateRecentMenu can rebuild this submenu in place.
  recentMenu_ = new wxMenu;
  setupFile->AppendSubMenu(recentMenu_, "Recent");
  auto* setup = new wxMenu;
  setup->Append(WxId(IdSetup), "&Setup...");
  setup->AppendSubMenu(setupFile, "Setu&p File");

  auto* help = new wxMenu;
  help->Append(WxId(IdHelpTopics), "&Help Topics...");
  help->AppendSeparator();
  help->Append(WxId(IdAbout), "&About Tabulonix...");

  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(edit, "&Edit");
  bar->Append(view, "&View");
  bar->Append(index, "&Index");
  bar->Append(setup, "&Setup");
  bar->Append(help, "&Help");
  SetMenuBar(bar);
  // Fills the Recent submenu, which starts out empty.
  UpdateRecentMenu();
}

void CMainFrame::CreateKeys() {
  // The keys without a menu entry of their own (the others come with their menu texts).
  wxAcceleratorEntry keys[] = {
      {wxACCEL_NORMAL, WXK_F4, WxId(IdPostGames)},    {wxACCEL_SHIFT, WXK_F5, WxId(IdRefresh)},
      {wxACCEL_CTRL, WXK_F5, WxId(IdRefresh)},        {wxACCEL_CTRL, 'S', WxId(kIdFileSave)},
      {wxACCEL_NORMAL, WXK_F6, WxId(IdNextPane)},     {wxACCEL_SHIFT, WXK_F6, WxId(IdPrevPane)},
      {wxACCEL_SHIFT, WXK_DELETE, WxId(IdEditCut)},   {wxACCEL_CTRL, WXK_INSERT, WxId(IdEditCopy)},
      {wxACCEL_SHIFT, WXK_INSERT, WxId(IdEditPaste)},
  };
  // These entries carry the same wx ids as the menu items, so they reach OnCommand the same way.
  SetAcceleratorTable(wxAcceleratorTable(int(std::size(keys)), keys));
}

// The list is cut to four and rebuilt only when it changes. The item-count test makes the first
// call build the menu even when there are no files, because an empty list would compare equal to
// the empty recentShown_.
void CMainFrame::UpdateRecentMenu() {
  std::vector<std::string> files = commands_ ? commands_->RecentFiles() : std::vector<std::string>{};
  if (files.size() > kRecentCount) files.resize(kRecentCount);
  if (files == recentShown_ && recentMenu_->GetMenuItemCount() > 0) return;
  recentShown_ = files;
  while (recentMenu_->GetMenuItemCount() > 0) recentMenu_->Destroy(recentMenu_->FindItemByPosition(0));
  if (files.empty()) {
    // With no files, a greyed placeholder keeps the submenu from being empty.
    recentMenu_->Append(WxId(IdRecentFirst), "Recent File")->Enable(false);
    return;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    // Entries are numbered from 1 with a mnemonic, for example "&1 /home/club/setup.tbx".
    wxString label = Wx(fmt::format("&{} {}", i + 1, files[i]));
    recentMenu_->Append(WxId(IdRecentFirst) + int(i), label);
  }
}

// Any state other than Idle counts as busy, so an operation that is already cancelling still
// counts.
bool CMainFrame::Busy() const { return services_.Status.GetOperationState(false) != OperationState::Idle; }

// The order of the tests matters. Stop is checked first, so that while a cancel is offered Escape
// stays enabled even when the page cannot be stopped.
bool CMainFrame::IsCommandEnabled(int id) {
  // Escape (Stop) cancels a busy operation; otherwise it stops the page.
  if (id == IdStop && CancelOffered()) return true;
  if (IsBrowserCommand(id)) return view_->IsEnabled(BrowserCommand(id));
  // A recent entry is enabled only if it is shown and the app enables IdRecentFirst, which stands
  // for all four entries.
  if (id >= IdRecentFirst && id < IdRecentFirst + kRecentCount)
    return size_t(id - IdRecentFirst) < recentShown_.size() && commands_ && commands_->IsCommandEnabled(IdRecentFirst);
  if (id == IdViewStatusBar || id == IdExit || id == IdAbout || id == IdHelpTopics || id == IdViewLogfile ||
      id == IdNextPane || id == IdPrevPane)
    return true;
  if (id == IdEditUndo || id == IdEditCut || id == IdEditCopy || id == IdEditPaste) return true;
  // Ctrl+S is enabled exactly when Save As is.
  return commands_ && commands_->IsCommandEnabled(id == kIdFileSave ? IdFileSaveAs : id);
}

// Enablement is checked again here, so keys, links and calls from code follow the same rules as
// the greyed menus.
void CMainFrame::RunCommand(int id, bool shiftDown) {
  if (!IsCommandEnabled(id)) return;
  switch (id) {
    case IdBack: view_->GoBack(); return;
    case IdForward: view_->GoForward(); return;
    case IdStop:
      if (!CancelOffered()) {
        view_->Stop();
        return;
      }
      // Stop becomes Cancel and goes on to the app, below the switch.
      id = IdCancel;
      break;
    // Shift+F5 or Ctrl+F5 passes true to Reload; plain F5 passes false.
    case IdRefresh: view_->Reload(shiftDown || wxGetKeyState(WXK_CONTROL)); return;
    case IdViewSource: view_->ViewSource(); return;
    case IdViewLogfile: logViewer_->View(this); return;
    case IdAbout: ShowAbout(); return;
    case IdExit: Close(); return;
    case IdHelpTopics: {
      // The guide's contents in the program's own browser view; Back returns to the page shown.
      const std::string url = GuideUrl("");
      // An empty guide address falls back to the separate help window.
      if (url.empty())
        ShowHelp(this, "");
      else
        view_->Navigate(url);
      return;
    }
    case IdViewStatusBar:
      // Showing or hiding the bar needs a size event, so that the sizer gives the space it frees
      // or takes to the view.
      GetStatusBar()->Show(!GetStatusBar()->IsShown());
      SendSizeEvent();
      return;
    case IdEditUndo:
    case IdEditCut:
    case IdEditCopy:
    case IdEditPaste: EditCommand(id); return;
    case IdNextPane: NextPane(true); return;
    case IdPrevPane: NextPane(false); return;
    default: break;
  }
  // Only app commands reach this point, including a Cancel that came from Stop.
  if (!commands_) return;
  if (id >= IdRecentFirst && id < IdRecentFirst + kRecentCount)
    commands_->OpenRecent(size_t(id - IdRecentFirst));
  else
    commands_->RunCommand(id, shiftDown);
  // The command may have changed what is enabled, so the buttons are refreshed without waiting for
  // idle.
  UpdateCommands();
  // A close asked for while the command ran: the command has stopped, now the window goes.
  if (quitPending_ && !Busy()) {
    quitPending_ = false;
    Close();
  }
}

// CommandOf gives 0 for wx's own ids. Skipping the event lets other handlers take it.
void CMainFrame::OnCommand(wxCommandEvent& e) {
  const int id = CommandOf(e.GetId());
  if (id == 0) {
    e.Skip();
    return;
  }
  RunCommand(id, ShiftDown());
}

// The Status Bar item's check follows the bar's visibility. Ids that map to no command are left
// alone.
void CMainFrame::OnUpdateUi(wxUpdateUIEvent& e) {
  const int id = CommandOf(e.GetId());
  if (id == IdViewStatusBar) {
    e.Check(GetStatusBar() && GetStatusBar()->IsShown());
    return;
  }
  if (id != 0) e.Enable(IsCommandEnabled(id));
}

// Only the dialog bar's buttons are updated. Enable is called only when the state differs, and
// missing buttons are skipped.
void CMainFrame::UpdateCommands() {
  for (int id : {IdBack, IdForward, IdStop, IdRefresh, IdPostGames, IdCancel})
    if (wxWindow* w = bar_->Button(id)) {
      const bool enable = IsCommandEnabled(id);
      if (w->IsEnabled() != enable) w->Enable(enable);
    }
  // Cancel stays in view for the whole operation, greyed once a cancel is under way.
  if (wxWindow* cancel = bar_->Button(IdCancel); cancel && cancel->IsShown() != Busy()) {
    cancel->Show(Busy());
    cancel->Update();
  }
}

// Cancel is offered only while busy and while the app still enables its Cancel command.
bool CMainFrame::CancelOffered() { return Busy() && commands_ && commands_->IsCommandEnabled(IdCancel); }

// Runs on every idle event, so each step compares before it writes.
void CMainFrame::OnIdle(wxIdleEvent& e) {
  UpdateCommands();
  if (commands_) {
    bar_->SetPostGamesLabel(commands_->PostGamesLabel(ShiftDown()));
    // For example "Club - Tabulonix". SetTitle is called only when the text changes.
    const std::string title = commands_->DocumentTitle() + " - Tabulonix";
    if (title != titleShown_) {
      titleShown_ = title;
      SetTitle(Wx(title));
    }
  }
  UpdateRecentMenu();
  wxStatusBar* status = GetStatusBar();
  const char* locks[] = {"CAP", "NUM", "SCRL"};
  const wxKeyCode keys[] = {WXK_CAPITAL, WXK_NUMLOCK, WXK_SCROLL};
  for (int i = 0; i < 3; ++i) {
    // Pane 2 + i shows "CAP", "NUM" or "SCRL" while that key's lock is on, and is empty otherwise.
    const wxString text = wxGetKeyState(keys[i]) ? locks[i] : "";
    if (status->GetStatusText(2 + i) != text) status->SetStatusText(text, 2 + i);
  }
  // Skipped so that other idle handlers still run.
  e.Skip();
}

// The numeric values of Main and Network are used as pane numbers. Update repaints the pane at
// once rather than at the next paint.
void CMainFrame::ShowStatusText(StatusCode code, const std::string& text) {
  switch (code) {
    case StatusCode::Main:
    case StatusCode::Network:
      GetStatusBar()->SetStatusText(Wx(text), int(code));
      GetStatusBar()->Update();
      break;
    case StatusCode::StatusLine: bar_->SetStatusLine(text); break;
    case StatusCode::Address: bar_->SetAddress(text); break;
  }
}

// upper and pos are used only when the bar is shown.
void CMainFrame::ShowProgress(bool show, uint32_t upper, uint32_t pos) {
  if (show)
    bar_->ShowProgress(upper, pos);
  else
    bar_->HideProgress();
}

// Reports a close asked for during a busy operation just once; reading the flag clears it.
bool CMainFrame::TakeQuitRequest() {
  const bool q = quitToReport_;
  quitToReport_ = false;
  return q;
}

// closing_ makes a further close event during teardown do nothing.
void CMainFrame::OnClose(wxCloseEvent& e) {
  if (closing_) return;
  // Only a close that can be vetoed is held back. A forced close falls through and closes even
  // while busy.
  if (Busy() && e.CanVeto()) {
    // The running operation stops at its next status message; the window closes after it.
    quitPending_ = quitToReport_ = true;
    e.Veto();
    return;
  }
  // The app may keep the window open, as when saving the document is cancelled.
  if (e.CanVeto() && commands_ && !commands_->CanClose()) {
    e.Veto();
    return;
  }
  closing_ = true;
  view_->Navigate("about:blank");
  // The rectangle is not saved while the window is minimized, so the stored placement keeps the
  // last one saved.
  if (!IsIconized()) SaveWindowRect(services_.Profile, MainWindowPlacementKey, ToRect(GetScreenRect()));
  // Status messages stop reaching the frame from here. Destroy leaves the actual deletion to wx.
  sink_.Attach(nullptr);
  Destroy();
}

void CMainFrame::ShowAbout() {
  CAboutDlg about(this);
  about.ShowModal();
}

// A focused text control gets the command. Otherwise the web view gets it, wherever the focus is.
void CMainFrame::EditCommand(int id) {
  wxWindow* focus = FindFocus();
  if (auto* text = dynamic_cast<wxTextCtrl*>(focus)) {
    switch (id) {
      case IdEditUndo: text->Undo(); break;
      case IdEditCut: text->Cut(); break;
      case IdEditCopy: text->Copy(); break;
      case IdEditPaste: text->Paste(); break;
    }
    return;
  }
  wxWebView* web = view_->WebView();
  switch (id) {
    case IdEditUndo: web->Undo(); break;
    case IdEditCut: web->Cut(); break;
    case IdEditCopy: web->Copy(); break;
    case IdEditPaste: web->Paste(); break;
  }
}

void CMainFrame::NextPane(bool forward) {
  // Two panes: the dialog bar and the browser view.
  wxWindow* focus = FindFocus();
  // Focus inside the view, including in the web view it holds, moves to the bar. Any other focus,
  // or none, moves to the web view, so F6 and Shift+F6 both switch between the two.
  const bool inView = focus && (focus == view_ || view_->IsDescendant(focus));
  (void)forward;
  if (inView)
    bar_->SetFocus();
  else
    view_->WebView()->SetFocus();
}

}  // namespace tx::wxui
