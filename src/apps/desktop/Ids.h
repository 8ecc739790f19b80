#pragma once
// Command and control numbers of the desktop program's menus, bars and dialogs.

namespace tx::wxui {

enum Id : int {
  // dialog bar controls
  IdDialogBar = 130,
  IdStatusLine = 1001,
  IdProgress = 1028,
  IdAddress = 1065,
  // commands
  IdPostGames = 32769,
  IdNetworkPane = 32770,
  IdBack = 32779,
  IdCancel = 32780,
  IdStop = 32781,
  IdRefresh = 32783,
  IdForward = 32784,
  IdEraseHistory = 32801,
  IdPublishIndex = 32809,
  IdCreateIndex = 32811,
  IdIndexWebsite = 32812,
  IdViewLogfile = 32813,
  IdPost = 32815,
  IdViewSource = 32816,
  IdSetup = 32818,
  IdRepost = 32821,
  IdViewHistory = 32822,
  IdPreviewPostGames = 32830,
  IdFileNew = 57600,
  IdFileOpen = 57601,
  IdFileSaveAs = 57604,
  IdRecentFirst = 57616,  // four entries
  IdEditCopy = 57634,
  IdEditCut = 57635,
  IdEditPaste = 57637,
  IdEditUndo = 57643,
  IdNextPane = 57680,
  IdPrevPane = 57681,
  IdAbout = 57664,
  IdExit = 57665,
  IdHelpTopics = 57667,
  IdViewStatusBar = 59393,
  // text viewer and about box
  IdTextEdit = 1066,
  IdAboutVersion = 1122,
  IdAboutNotice = 1123,
  IdAboutIcon = 1125,
};

}  // namespace tx::wxui

namespace tx::wxui {

// wx takes window and menu ids below 32767 only: the commands' numbers are carried in that
// range (32769.. as 12769.., 57600.. as 17600..).
constexpr int WxId(int commandId) {
  return commandId >= 57344 ? commandId - 40000 : commandId >= 32768 ? commandId - 20000 : commandId;
}
// The command number of a wx id; 0 for an id that carries none.
constexpr int CommandOf(int wxId) {
  if (wxId >= 12768 && wxId < 17344) return wxId + 20000;
  if (wxId >= 17344 && wxId < 25536) return wxId + 40000;
  return 0;
}
static_assert(CommandOf(WxId(32769)) == 32769 && CommandOf(WxId(59393)) == 59393 && WxId(59393) < 32767);

}  // namespace tx::wxui
