/*
 * Gives each role interface its default behaviour and provides one shared default instance per
 * role. By default, transfers fail, questions get the answer that costs nothing, and saving
 * reports success. Asking for the staging directory aborts quietly. Each No... function returns a
 * function-local static that is built on first use and shared by every CRoles that is not given
 * its own role.
 */
#include "site/Roles.h"

#include "platform/Errors.h"

namespace tx {

bool ISiteTransfer::Fetch(const std::string&, std::string&) { return false; }
std::unique_ptr<IFtpUploader> ISiteTransfer::MakeUploader() { return nullptr; }
std::unique_ptr<IIndexSite> ISiteTransfer::MakeIndexSite() { return nullptr; }
// The default post never reaches a service: Canceled stays false, and the non-empty ErrorText
// marks the outcome as a failure.
CFormPostOutcome ISiteTransfer::PostForm(const std::string&, const std::vector<CFormField>&, const std::string&) {
  CFormPostOutcome outcome;
  outcome.ErrorText = "The form post is not available.";
  return outcome;
}

WebFilesResult IConverter::CreateWebFiles(CScoreFile&) { return WebFilesResult::Made; }
std::string IConverter::GetBwsPath(const CScoreFile&) { return {}; }
void IConverter::WriteResults(CScoreFile&, CStagingFile&) {}

bool IPostingQuestions::ConfirmPosting(CSFPtrArray&) { return false; }
PostAnyway IPostingQuestions::AskPostAnyway(CScoreFile&, const std::string&) { return PostAnyway::Post; }
ReplacePage IPostingQuestions::AskReplacePage(CScoreFile&, const std::string&) { return ReplacePage::Replace; }
IdentifyResult IPostingQuestions::Identify(CScoreFile&, std::string*) { return IdentifyResult::NotIdentified; }
bool IPostingQuestions::AskWirelessDatabase(uint32_t, const std::string&, std::string&) { return false; }
bool IPostingQuestions::GetFtpPassword(std::string&) { return false; }

bool IPersistence::SaveData() { return true; }
// There is no default staging directory, so an operation using the default store stops here before
// it builds any staging path.
std::string IPersistence::GetStagingDirectory() { throw QuietAbort{}; }
// The non-zero code with path left untouched makes CTemplateFile::Parse report a failure and stop
// before opening a staging file.
uint32_t IPersistence::GetTempFile(const std::string&, const std::string&, std::string&) { return err::FileNotFound; }

void IFrontEnd::Navigate(const std::string&) {}
void IFrontEnd::ClearPage() {}
void IFrontEnd::Beep() {}

ISiteTransfer& NoSiteTransfer() {
  static ISiteTransfer none;
  return none;
}
IConverter& NoConverter() {
  static IConverter none;
  return none;
}
IPostingQuestions& NoQuestions() {
  static IPostingQuestions none;
  return none;
}
IPersistence& NoPersistence() {
  static IPersistence none;
  return none;
}
IFrontEnd& NoFrontEnd() {
  static IFrontEnd none;
  return none;
}

}  // namespace tx
