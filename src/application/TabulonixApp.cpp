/*
 * Carries out the application object's start-up, shut-down and commands over its own setup,
 * history, index and posting state. Start-up loads the upload history and opens or creates the
 * setup document; a website posting first confirms that the Dealwright converter is present and
 * new enough, once per run of the program. Posting runs go through PostGames with the hooks from
 * the wiring, and a preview runs the same code on copies of the data with a wiring that records
 * into a report, then writes that report as a page. Index, history and setup commands hand their
 * work to their own modules with callbacks that reach back into this object's state.
 */
#include "application/TabulonixApp.h"

#include <fmt/printf.h>
#include <system_error>

#include "dialogs/ConfirmModel.h"
#include "dialogs/SetupModel.h"
#include "documents/SetupDocument.h"
#include "log/Logfile.h"
#include "platform/Environment.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/Utf8Path.h"
#include "posting/Digest.h"
#include "posting/Discovery.h"
#include "posting/IndexOperations.h"
#include "posting/PostGames.h"
#include "scorefile/Dealwright.h"
#include "site/PublishIndex.h"
#include "status/Report.h"
#include "status/Services.h"
#include "status/StatusChannel.h"
#include "status/Ui.h"
#include "store/Password.h"

namespace tx {

namespace fs = std::filesystem;

// The minimum version is written out here rather than derived from MinimumDealwrightHigh, so the
// two must be changed together.
std::string DealwrightUpdateText(const std::string& versionFound) {
  return fmt::sprintf(
      "Dealwright update required.\r\n\r\n"
      "Your version: %s\r\n"
      "Minimum version required: %s\r\n"
      "\r\nUpdate Dealwright with its own Help>Check For Updates command, or from its maker's "
      "website (https://dealwright.example/), where you click \"Download Now\".",
      versionFound, "5.21");
}

// The setup is reset before the document and wiring are made, and both are given references to
// this object's members, so those members must stay where they are for the object's lifetime.
CTabulonixApp::CTabulonixApp(Services& services, CFrontEnd frontEnd)
    : services_(services), frontEnd_(std::move(frontEnd)) {
  data_.Setup.ResetSetup(0);
  document_ = std::make_unique<CSetupDocument>(services_, data_);
  wiring_ = std::make_unique<CAppWiring>(services_, data_, posting_, index_, temp_, frontEnd_);
}

// The exited_ flag makes this a no-op when ExitInstance was already called.
CTabulonixApp::~CTabulonixApp() { ExitInstance(); }

// The upload history is loaded before any setup document is opened, whichever branch follows.
bool CTabulonixApp::InitData(const std::optional<fs::path>& setupFile, bool create) {
  LoadAppData(services_, data_);
  if (!setupFile) return document_->New();
  std::error_code ec;
  if (!fs::exists(*setupFile, ec)) {
    if (create) return document_->NewAt(*setupFile);
    // A mistyped name must not start an empty setup that then asks for everything.
    LogOperation(services_, "CTabulonixDoc::OnOpenDocument");
    ShowMessage(services_, fmt::sprintf("The setup document %s does not exist.", setupFile->string()), MbIcon::Error);
    // A new document is still started, so the program has one to work on, but the false return
    // reports that the named file was not opened.
    document_->New();
    return false;
  }
  return document_->Open(*setupFile);
}

std::string DealwrightNotFoundText() {
  const std::string path = GetEnvironmentText("PATH");
  return fmt::sprintf(
      "Dealwright was not found.\r\n\r\n"
      "Tabulonix looked for the program \"dealwright\" in the folders of PATH (%s), since "
      "TABULONIX_DEALWRIGHT is not set.\r\n\r\n"
      "Install Dealwright, or set TABULONIX_DEALWRIGHT to the full path of the program.",
      path.empty() ? "empty" : path);
}

// Short-circuits: in BridgeWebs mode the converter is never looked for.
bool CTabulonixApp::CheckDealwright() { return data_.Setup.IsBridgeWebs() || EnsureDealwright(); }

bool CTabulonixApp::EnsureDealwright() {
  // Only a passing check is cached; any failure is checked again, with its message shown again, at
  // the next call.
  if (dealwrightReady_) return true;
  std::string program;
  ProductVersion version;
  auto fail = [this](const std::string& text) {
    services_.Ui.MessageBox(text, MbIcon::Error, MbButtons::Ok, 0);
    return false;
  };
  // A program that cannot be found is reported before any version is asked for.
  if (!GetDealwrightPath(program)) return fail(DealwrightNotFoundText());
  DealwrightProblem problem = DealwrightProblem::None;
  uint32_t error = 0;
  if (!GetDealwrightVersion(program, version, &problem, &error)) {
    // Tells whether the program came from TABULONIX_DEALWRIGHT or from PATH; used only in the
    // cannot-run message.
    const bool fromEnvironment = !GetEnvironmentText("TABULONIX_DEALWRIGHT").empty();
    if (problem == DealwrightProblem::TempFolder)
      return fail(
          fmt::sprintf("The temporary folder %s cannot be written:\r\n%s\r\n\r\n"
                       "Tabulonix keeps its working files there. Make the folder writable, or set "
                       "TMPDIR to a folder that is.",
                       Utf8FromPath(GetTempFolder()), GetErrorText(error)));
    if (problem == DealwrightProblem::CannotRun)
      return fail(fmt::sprintf("Dealwright cannot be run from %s%s:\r\n%s", program,
                               fromEnvironment ? " (where TABULONIX_DEALWRIGHT points)" : " (found on PATH)",
                               GetErrorText(error)));
    // Any other problem leaves a zero version, which then falls below the minimum, so the update
    // message is shown with that zero version formatted.
    version = ProductVersion{};
  }
  // Only the High part of the version is compared with MinimumDealwrightHigh.
  if (version.High >= MinimumDealwrightHigh) return dealwrightReady_ = true;
  // Not logged: the program ends before it has done anything worth a record.
  services_.Ui.MessageBox(DealwrightUpdateText(FormatProductVersion(version)), MbIcon::Error, MbButtons::Ok, 0);
  return false;
}

void CTabulonixApp::TestDataProtection() { data_.SetupState.MachinePasswordScheme = tx::TestDataProtection(); }

void CTabulonixApp::OfferImport() { ImportPreviousSetup(services_, data_); }

// Guarded so that an explicit call followed by the destructor cleans up once.
void CTabulonixApp::ExitInstance() {
  if (exited_) return;
  exited_ = true;
  temp_.CleanUp();
  services_.Log.TrimToMaxSize();
}

bool CTabulonixApp::SaveData() { return tx::SaveData(services_, data_); }

// ---- posting

CPostHooks CTabulonixApp::MakePostHooks() {
  CPostHooks hooks = wiring_->PostHooks();
  // Applied last, so the adjustment can replace any hook the wiring set.
  if (AdjustPostHooks) AdjustPostHooks(hooks);
  return hooks;
}

OperationResult CTabulonixApp::RunPostGames(PostMode mode) {
  // Set before the converter check, so a run that stops there also leaves -1 in LastRun.
  posting_.Confirmed = -1;  // stays so when the run stops at the setup checks
  // Website pages are made by the converter; a BridgeWebs setup opened at start-up skipped it.
  if (!data_.Setup.IsBridgeWebs() && !EnsureDealwright()) return OperationResult::ResultFailed;
  CPostContext ctx{services_, data_.Setup, data_.History, index_, posting_, MakePostHooks()};
  OperationResult result = PostGames(ctx, mode);
  // A run a cancel ended has already said what it posted and what not.
  if (posting_.CanceledSummary.empty() && services_.Status.GetOperationState(false) != OperationState::Canceling)
    ReportPostGamesResult(services_, result, posting_.TemplateFailed);
  return result;
}

namespace {

// An empty folder of the program's own below the user's application data; empty after the
// failure has been shown.
fs::path FreshProgramFolder(Services& services, const char* name) {
  // On success the folder is returned emptied of any previous contents; on failure a message is
  // shown and an empty path is returned, which the callers test for.
  uint32_t error = 0;
  fs::path base = GetUserAppDataFolder(true, &error);
  std::error_code ec;
  if (!base.empty()) {
    const fs::path folder = base / CompanyFolderName / ProgramFolderName / name;
    // remove_all's error is checked before create_directories runs, so a folder that could not be
    // cleared is reported rather than reused.
    fs::remove_all(folder, ec);
    if (!ec) fs::create_directories(folder, ec);
    if (!ec) return folder;
    ShowMessage(services, fmt::sprintf("Cannot prepare the preview folder %s: %s", Utf8FromPath(folder), ec.message()),
                MbIcon::Error);
    return {};
  }
  ShowMessage(services, fmt::sprintf("Cannot find the application data folder: %s", GetErrorText(error)),
              MbIcon::Error);
  return {};
}

}  // namespace

OperationResult CTabulonixApp::PreviewPostGames(PostMode mode, CPreviewReport& report) {
  // The report and the posting counts are reset first, so a run that stops early leaves no results
  // from an earlier one.
  report = CPreviewReport{};
  posting_ = CPostingState{};
  posting_.Confirmed = -1;
  if (!data_.Setup.IsBridgeWebs() && !EnsureDealwright()) return OperationResult::ResultFailed;
  const fs::path folder = FreshProgramFolder(services_, "Preview");
  if (folder.empty()) return OperationResult::ResultFailed;
  // The staging folder is prepared the same way; only the Preview folder is recorded in the
  // report.
  const fs::path staging = FreshProgramFolder(services_, "PreviewStaging");
  if (staging.empty()) return OperationResult::ResultFailed;
  report.Folder = Utf8FromPath(folder);

  // The run changes what it works on as a posting would; these copies are dropped after it.
  AppData data;
  // The run works on these copies, so whatever the posting changes in setup, history and index
  // state is dropped when this method returns.
  data.Setup = data_.Setup;
  data.SetupState = data_.SetupState;
  data.History = data_.History;
  CIndexState index = index_;
  CPostingState state;
  state.Preview = true;
  state.Confirmed = -1;
  // The report pointer and staging folder make this wiring record instead of write; the temporary
  // files and front end are the live ones.
  CAppWiring wiring(services_, data, state, index, temp_, frontEnd_, &report, Utf8FromPath(staging));
  CPostContext ctx{services_, data.Setup, data.History, index, state, wiring.PostHooks()};
  services_.Log.Write("Preview of a posting: nothing is uploaded, removed or recorded\n");
  const OperationResult result = PostGames(ctx, mode);
  if (state.CanceledSummary.empty() && services_.Status.GetOperationState(false) != OperationState::Canceling)
    ReportPostGamesResult(services_, result, state.TemplateFailed);
  // The listing is logged as well, so a preview leaves a record even when no page is written.
  for (const std::string& line : report.Lines()) services_.Log.Printf("%s\n", line);
  // The list of posted score files is cleared before the state is kept, so LastRun gives the
  // preview's counts without a list of files.
  state.PostedScoreFiles.clear();
  posting_ = state;
  return result;
}

OperationResult CTabulonixApp::OnPreviewPostGames() {
  CPreviewReport report;
  const OperationResult result = PreviewPostGames(PostMode::PostNew, report);
  // Nothing to show when the run stopped before a file was confirmed.
  if (report.Folder.empty() || posting_.Confirmed <= 0) return result;
  // The page is written beside the Preview folder, in the same parent folder, not inside it.
  const fs::path page = PathFromUtf8(report.Folder).parent_path() / "Preview.htm";
  // WriteFileAtomically gives a non-zero error code on failure.
  if (uint32_t code = WriteFileAtomically(page, report.Html())) {
    ShowMessage(services_, fmt::sprintf("Cannot write the preview page %s: %s", Utf8FromPath(page), GetErrorText(code)),
                MbIcon::Error);
    return OperationResult::ResultFailed;
  }
  // The front end may have no browser view; the page is then written but not shown.
  if (frontEnd_.Navigate) frontEnd_.Navigate("file://" + Utf8FromPath(page));
  return result;
}

OperationResult CTabulonixApp::OnPostGames(bool shiftDown) {
  // Shift turns Post Games into a repost.
  return RunPostGames(shiftDown ? PostMode::Repost : PostMode::PostNew);
}
OperationResult CTabulonixApp::OnPost() { return RunPostGames(PostMode::PostOpen); }
OperationResult CTabulonixApp::OnRepost() { return RunPostGames(PostMode::Repost); }

bool CTabulonixApp::OnCancel() {
  // Only a Busy operation can be canceled; the result is whether the cancel request was accepted.
  if (services_.Status.GetOperationState(false) != OperationState::Busy) return false;
  services_.Log.Write("User Canceled\n");
  services_.Status.SendStatus("Canceling...");
  return services_.Status.RequestCancel();
}

// ---- index

bool CTabulonixApp::CreateIndex() {
  // Without a name there is no page to make (the staging folder itself would be written).
  if (data_.Setup.IndexFilename.empty()) {
    // The status text names the missing field instead of showing a message box.
    services_.Status.SendStatus("Setup required: Website: Index Filename");
    return false;
  }
  return CreateIndexCommand(wiring_->Index().Context());
}

bool CTabulonixApp::IndexWebsite() { return wiring_->Index().IndexWebsite(); }

bool CTabulonixApp::PublishIndex(bool publishAll) {
  // A fresh uploader is made for each publish and disconnected after either way of publishing.
  std::unique_ptr<IFtpUploader> worker = wiring_->Site().MakeUploader();
  auto upload = [&worker](const std::string& local, const std::string& remote) {
    return worker->UploadFile(local, remote);
  };
  CIndexContext& ctx = wiring_->Index().Context();
  // publishAll runs the full publish command; otherwise PublishIndex is called with false.
  bool ok = publishAll ? PublishIndexCommand(ctx, upload) : tx::PublishIndex(ctx, upload, false);
  worker->Disconnect();
  return ok;
}

// ---- history

ViewHistoryResult CTabulonixApp::ViewHistory(const std::function<bool(CHistoryModel&)>& showDialog) {
  // The dialog's changes are saved through this object's SaveData.
  return tx::ViewHistory(services_, data_.History, showDialog, [this] { return SaveData(); });
}

CHistoryModel::AddResult CTabulonixApp::AddToHistory(CHistoryModel& model) {
  auto findNew = [this](CSFPtrArray& list, PostMode mode, CColScoreFile& history) {
    // The search uses the current setup, so new files are looked for in the score file directory
    // it names.
    return FindNewScoreFiles(services_, data_.Setup, list, mode, history);
  };
  auto confirm = [this](CSFPtrArray& list) {
    CConfirmModel confirmModel(list, ConfirmMode::AddScoreFiles, nullptr, false);
    return RunConfirmDialog(services_.Ui, confirmModel);
  };
  return model.Add(services_, findNew, confirm);
}

bool CTabulonixApp::EraseHistory(bool* saved) {
  return tx::EraseHistory(
      services_, data_.History, [this] { return SaveData(); }, saved);
}

// ---- setup

int CTabulonixApp::ApplySetup(CSetupModel& model, bool* saved) {
  // saved stays true when Apply never saves; when it does, saved is set to SaveData's result.
  if (saved) *saved = true;
  CSetupApplyHooks hooks;
  // The scheme is read once and captured by value, so the encrypt hook and the model see the same
  // one.
  const uint32_t scheme = data_.SetupState.MachinePasswordScheme;
  hooks.Encrypt = [scheme](const std::string& text, std::vector<uint8_t>& block, uint32_t& error) {
    return Encrypt(text, scheme, block, error);
  };
  hooks.MachinePasswordScheme = scheme;
  hooks.SaveData = [this, saved] {
    bool ok = SaveData();
    if (saved) *saved = ok;
    return ok;
  };
  // Clearing IndexCreated disables Publish Index in IsCommandEnabled until an index is created
  // again.
  hooks.ClearIndexCreated = [this] { index_.IndexCreated = false; };
  return model.Apply(services_, data_.Setup, hooks);
}

std::vector<std::string> CTabulonixApp::Digest(const std::vector<std::string>& files, bool& ok) {
  return tx::Digest(services_, files, data_.History, &ok);
}

// ---- command update rules

bool CTabulonixApp::IsCommandEnabled(CommandId id) {
  const OperationState state = services_.Status.GetOperationState(false);
  // While an operation is canceling, neither Cancel nor any other command is enabled.
  const bool idle = state == OperationState::Idle;
  switch (id) {
    case CommandId::Cancel: return state == OperationState::Busy;
    case CommandId::CreateIndex:
    case CommandId::IndexWebsite: return idle && !data_.Setup.IsBridgeWebs();
    case CommandId::PublishIndex: return idle && !data_.Setup.IsBridgeWebs() && index_.IndexCreated;
    // Erase History needs at least one history entry.
    case CommandId::EraseHistory: return idle && data_.History.GetCount() > 0;
    default: return idle;
  }
}

std::string CTabulonixApp::PostGamesLabel(bool shiftDown, const std::string& buttonText) {
  if (!shiftDown) return buttonText;
  // With the default text, "Post Games (F4)", the part from "(" is "(F4)" and the label becomes
  // "Repost (F4)"; text without a parenthesis gives "Repost " alone.
  const size_t paren = buttonText.find('(');
  return "Repost " + (paren == std::string::npos ? std::string() : buttonText.substr(paren));
}

}  // namespace tx
