/*
 * ReadWirelessDatabase reads the record's database. While the read fails and the setup's alert
 * flag is set, it fills a fresh dialog model with the error code, a message naming the game and
 * the current path. On Try Again it rereads from the model's path; any other answer keeps the
 * failure code. A Do Not Show click clears and saves that flag at once, so the loop stops at its
 * next check.
 */
#include "scorefile/WirelessDialog.h"

#include "platform/Errors.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "status/Services.h"
#include "status/Ui.h"

namespace tx {

bool CWirelessDialogModel::Browse(IUi& ui) {
  FileDialogRequest request;
  request.Title = "Open Wireless Scoring System Database";
  request.InitialName = Path;
  request.Filter = "Wireless Databases (*.bws)|*.bws|All Files (*.*)|*.*||";
  FileDialogResult answer = ui.AskOpenFiles(request);
  // Cancel or an empty selection leaves Path as it was.
  if (!answer.Ok || answer.Paths.empty()) return false;
  Path = answer.Paths.front();
  return true;
}

void CWirelessDialogModel::ClickDoNotShow() {
  DoNotShow = !DoNotShow;
  setup_.SetFlag(setupflag::AlertNoBws, false);
  if (saveData_) saveData_();
}

std::string WirelessDatabaseProblem(const CScoreFile& record, const std::string& errorText) {
  std::string text = "Unable to open wireless scoring system database: " + errorText;
  // A run asks once per file: the question says which game it is about.
  std::string game = record.GetFileName();
  for (const std::string* part : {&record.Event, &record.Session, &record.DateText})
    if (!part->empty()) game += ", " + *part;
  if (!record.Section.empty()) game += ", section " + record.Section;
  return text + "\r\n\r\nGame: " + game;
}

int32_t ReadWirelessDatabase(CScoreFile& record, Services& services, CSetup& setup,
                             const std::function<void()>& saveData, const uint8_t*& data, uint64_t& size,
                             std::string& path) {
  path = record.GetBwsPath();
  int32_t code = record.ReadWholeFile(path, data, size);
  while (code != 0 && setup.AlertNoBws()) {
    CWirelessDialogModel model(setup, saveData);
    model.ErrorCode = code;
    model.Message = WirelessDatabaseProblem(
        record, GetErrorText((uint32_t(code) >> 16) == 0x8007 ? uint32_t(code) & 0xFFFF : uint32_t(code)));
    model.Path = path;
    if (services.Ui.WirelessDatabase(model) != WirelessAnswer::TryAgain) break;
    path = model.Path;
    code = record.ReadWholeFile(path, data, size);
  }
  return code;
}

}  // namespace tx
