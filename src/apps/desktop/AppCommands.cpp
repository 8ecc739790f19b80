/*
 * Connects the main window's command ids to the application object and its setup document.
 * IsCommandEnabled asks the application object whether a command may run. RunCommand passes the id
 * to Dispatch, which calls the matching application or document method. Setup, History and the
 * after-New refresh run only through callbacks that the window sets. A QuietAbort thrown by any
 * step ends only that command.
 */
#include "apps/desktop/AppCommands.h"

#include <filesystem>
#include <system_error>

#include "application/TabulonixApp.h"
#include "apps/desktop/Ids.h"
#include "documents/SetupDocument.h"
#include "platform/Errors.h"
#include "platform/Utf8Path.h"
#include "status/Services.h"
#include "status/StatusChannel.h"
#include "status/Ui.h"

namespace tx::wxui {

namespace {

// The save id is a local constant and not one of Ids.h; it is enabled by the same rule as Open.
constexpr int kIdFileSave = 57603;
constexpr const char* kOpenFilter = "Tabulonix Setup Data (*.tsu)|*.tsu|All Files (*.*)|*.*||";

}  // namespace

// Setup and History need both a callback and the application's consent. The default case passes
// the window id unchanged as a CommandId value.
bool CAppCommands::IsCommandEnabled(int id) {
  switch (id) {
    case IdSetup: return ShowSetup && app_.IsCommandEnabled(CommandId::Setup);
    case IdViewHistory: return ShowHistory && app_.IsCommandEnabled(CommandId::ViewHistory);
    case IdRecentFirst:
    case kIdFileSave: return app_.IsCommandEnabled(CommandId::Open);
    default: return app_.IsCommandEnabled(CommandId(id));
  }
}

// Only QuietAbort is caught here; any other exception leaves this method.
void CAppCommands::RunCommand(int id, bool shiftDown) {
  // A step that has shown its own message may end the command this way (an unusable staging
  // or temporary folder); the window goes on.
  try {
    Dispatch(id, shiftDown);
  } catch (const QuietAbort&) {}
}

void CAppCommands::Dispatch(int id, bool shiftDown) {
  CSetupDocument& doc = app_.Document();
  switch (id) {
    case IdPostGames: app_.OnPostGames(shiftDown); break;
    case IdPost: app_.OnPost(); break;
    case IdRepost: app_.OnRepost(); break;
    case IdPreviewPostGames: app_.OnPreviewPostGames(); break;
    case IdCancel: app_.OnCancel(); break;
    case IdIndexWebsite: app_.IndexWebsite(); break;
    case IdCreateIndex: app_.CreateIndex(); break;
    case IdPublishIndex: app_.PublishIndex(true); break;
    case IdEraseHistory: app_.EraseHistory(); break;
    case IdSetup:
      if (ShowSetup) ShowSetup();
      break;
    case IdViewHistory:
      if (ShowHistory) ShowHistory();
      break;
    case IdFileNew:
      // The window is told to clear only when New reports success, for example when the user did
      // not cancel a save prompt.
      if (doc.New() && DocumentCleared) DocumentCleared();
      break;
    case IdFileOpen: OpenDocument(); break;
    case IdFileSaveAs: doc.SaveAs(); break;
    case kIdFileSave: doc.Save(); break;
    default: break;
  }
}

void CAppCommands::OpenDocument() {
  CSetupDocument& doc = app_.Document();
  FileDialogRequest request;
  request.Title = "Open";
  request.Filter = kOpenFilter;
  request.FilterIndex = 1;
  request.DefaultExtension = CSetupDocument::DefaultExtension;
  // The dialog starts in the folder of the open document; an unsaved document leaves InitialFolder
  // unset.
  if (!doc.GetPath().empty()) request.InitialFolder = Utf8FromPath(doc.GetPath().parent_path());
  FileDialogResult chosen = app_.Svc().Ui.AskOpenFiles(request);
  // A cancelled dialog changes nothing, and only the first chosen path is opened.
  if (!chosen.Ok || chosen.Paths.empty()) return;
  doc.Open(PathFromUtf8(chosen.Paths.front()));
}

std::string CAppCommands::PostGamesLabel(bool shiftDown) { return CTabulonixApp::PostGamesLabel(shiftDown); }

std::vector<std::string> CAppCommands::RecentFiles() { return app_.Document().RecentFiles(); }

// An index past the end is ignored; with three entries, index 3 returns at once.
void CAppCommands::OpenRecent(size_t index) {
  std::vector<std::string> files = RecentFiles();
  if (index >= files.size()) return;
  if (app_.Document().Open(PathFromUtf8(files[index]))) return;
  // The failure has been shown; an entry whose file has gone would only fail again.
  std::error_code ec;
  // The entry is removed only when the check succeeds and reports the file missing; if exists()
  // itself fails (ec set), the entry is kept.
  if (!std::filesystem::exists(PathFromUtf8(files[index]), ec) && !ec) app_.Document().RemoveRecentFile(files[index]);
}

std::string CAppCommands::DocumentTitle() { return app_.Document().GetTitle(); }

// SaveModified's answer decides closing, so cancelling its save prompt keeps the window open.
bool CAppCommands::CanClose() { return app_.Document().SaveModified(); }

}  // namespace tx::wxui
