/*
 * Runs Post Games in order: it checks the setup, gets candidate files from the injected discovery
 * source, sorts them newest first, has the user confirm them, then posts each selected file
 * through PostScoreFile over one uploader. After each success, the file's records go into the
 * upload history, which is saved at once, and on a website an index entry is registered. Counts
 * and outcomes build up in the shared CPostingState. A cancel, or a failure every later file would
 * also meet, ends the posting loop early. A website run then rebuilds and publishes the index over
 * the same connection, and every run closes with a summary line.
 */
#include "posting/PostGames.h"

#include <fmt/printf.h>
#include <algorithm>

#include "log/Logfile.h"
#include "posting/PostScoreFile.h"
#include "records/Setup.h"
#include "records/UploadHistory.h"
#include "site/IndexData.h"
#include "status/Report.h"
#include "status/Services.h"
#include "status/StatusChannel.h"
#include "store/Password.h"

namespace tx {

namespace {

// An uploader that fails every call, for a run that has none (it is never reached in
// BridgeWebs mode, where no FTP connection is made).
class CNoUploader : public IFtpUploader {
 public:
  // Every call fails, so a run without a real uploader fails at its first FTP step instead of
  // dereferencing a null worker.
  bool Login() override { return false; }
  bool SetCurrentDirectory(const std::string&) override { return false; }
  bool UploadFile(const std::string&, const std::string&) override { return false; }
  bool RemoveFile(const std::string&) override { return false; }
  void Disconnect() override {}
};

// Goes in front of both the normal and the canceled summary when State.Preview is set.
constexpr const char* PreviewPrefix = "Preview, nothing posted: ";

// Returns the status text of the first missing setting, checked in a fixed order, or null when
// none is missing. BridgeWebs skips the website settings and needs only the FTP server and user.
const char* MissingSetup(const CSetup& setup) {
  if (!setup.IsBridgeWebs()) {
    if (setup.WebsiteUrl.empty()) return "Setup required: Website URL";
    if (setup.WebsiteScoreFileDirectory.empty()) return "Setup required: Website: Score File Directory";
    if (setup.ScoreFileTemplateFilename.empty()) return "Setup required: Website: Score File Template Filename";
    if (setup.IndexTemplateFilename.empty()) return "Setup required: Website: Index Template Filename";
    if (setup.IndexFilename.empty()) return "Setup required: Website: Index Filename";
  }
  if (setup.FtpServer.empty() || setup.FtpUser.empty()) return "Setup required: FTP";
  return nullptr;
}

}  // namespace

// Failed is derived, not passed in: confirmed 5, succeeded 2, skipped 1, notAttempted 1 gives
// "Post Games: 2 out of 5 score files succeeded (1 failed, 1 skipped, 1 not attempted)".
std::string PostGamesSummary(int confirmed, int succeeded, IndexOutcome index, int plainText, int skipped,
                             int notAttempted) {
  const int failed = confirmed - succeeded - skipped - notAttempted;
  // The failed count is always written, even as "0 failed" when every miss was a skip or left
  // unattempted.
  std::string why = fmt::sprintf("%d failed", failed);
  if (skipped > 0) why += fmt::sprintf(", %d skipped", skipped);
  if (notAttempted > 0) why += fmt::sprintf(", %d not attempted", notAttempted);
  std::string summary;
  if (succeeded == confirmed)
    summary = fmt::sprintf("Post Games succeeded: %d score file%s", confirmed, confirmed > 1 ? "s" : "");
  else if (succeeded > 0)
    summary = fmt::sprintf("Post Games: %d out of %d score files succeeded (%s)", succeeded, confirmed, why);
  else
    summary = fmt::sprintf("Post Games: No score files succeeded (%s)", why);
  if (plainText > 0) summary += fmt::sprintf("; %d posted as plain text: Dealwright is not installed", plainText);
  // The index outcome is added as a further sentence; None adds nothing.
  switch (index) {
    case IndexOutcome::None: break;
    case IndexOutcome::NotAttempted: summary += ". Indexing not attempted."; break;
    case IndexOutcome::Failed: summary += ". Indexing failed."; break;
    case IndexOutcome::Succeeded: summary += ". Indexing succeeded."; break;
  }
  return summary;
}

std::string PostGamesCanceledSummary(const std::vector<std::string>& posted, const std::vector<std::string>& notPosted,
                                     bool website) {
  // Joins names with ", ", so posted {a, b} with nothing unposted gives "Post Games canceled: 2
  // score files posted (a, b), 0 not posted."
  auto join = [](const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
  };
  std::string summary =
      fmt::sprintf("Post Games canceled: %d score file%s posted", int(posted.size()), posted.size() == 1 ? "" : "s");
  if (!posted.empty()) summary += " (" + join(posted) + ")";
  summary += fmt::sprintf(", %d not posted", int(notPosted.size()));
  if (!notPosted.empty()) summary += " (" + join(notPosted) + ")";
  summary += ".";
  // Only a website run that posted something gets the hint, because only then does the index lack
  // files that are now online.
  if (website && !posted.empty())
    summary += " The index was not republished; Create Index and Publish Index add the posted files.";
  return summary;
}

// Called after every successful file, so the history on disk stays current even when a later file
// fails. A history entry added by hand is removed first, so the real posting takes its place; null
// entries are passed over.
void RecordPostedScoreFiles(CPostContext& ctx) {
  for (CScoreFile* record : ctx.State.PostedScoreFiles) {
    if (!record) continue;
    CScoreFile* found = ctx.History.Lookup(*record);
    if (found && found->IsAddedByHand()) ctx.History.Remove(*found);
    ctx.History.AddOrReplace(*record);
  }
  ctx.State.HistorySaved = ctx.Hooks.Store->SaveData();
}

void ReportPostGamesResult(Services& svc, OperationResult result, bool templateFailed) {
  // While canceling nothing is sent, so no failure text follows the cancel's own status. Results
  // other than Failed and Canceled send nothing.
  if (svc.Status.GetOperationState(false) == OperationState::Canceling) return;
  if (result == OperationResult::ResultFailed)
    svc.Status.SendStatus(templateFailed ? "Template download was unsuccessful" : "Upload was unsuccessful");
  if (result == OperationResult::ResultCanceled) svc.Status.SendStatus(CStatusChannel::CanceledText);
}

// Returns ResultNone for most endings, including a finished run with failures. It returns
// ResultCanceled when the user declines or cancels, ResultFailed when the template download fails,
// and discovery's own result when discovery does not succeed.
OperationResult PostGames(CPostContext& ctx, PostMode mode) {
  Services& svc = ctx.Svc;
  // Cleared before the setup checks, so no path out of this run leaves the summary of an earlier
  // canceled run.
  ctx.State.CanceledSummary.clear();
  CSetup& setup = ctx.Setup;
  const char* missing = MissingSetup(setup);
  // Also found by the discovery step, but only here does the run count as stopped by the setup.
  if (!missing && mode != PostMode::PostOpen && setup.ScoreFileDirectory.empty())
    missing = "Setup required: Computer: Score File Directory";
  if (missing) {
    svc.Status.SendStatus(missing);
    return OperationResult::ResultNone;
  }
  const bool website = !setup.IsBridgeWebs();

  BusyScope busy(svc.Status);
  CPostingState& state = ctx.State;
  // The counters are reset only after the setup checks pass, so a Confirmed that the caller set to
  // -1 stays -1 when those checks stop the run.
  state.Confirmed = state.Succeeded = state.PlainText = 0;
  state.Skipped = state.Failed = state.NotAttempted = 0;
  state.TemplateFailed = false;
  state.IndexStatus = IndexOutcome::None;
  state.HistorySaved = true;
  svc.Status.SendStatus("Selecting score files to post");
  CSFPtrArray list;
  // Declared after the list: destroyed before it, so no pointer into the list outlives it.
  // Its destruction also ends the run's connection on every way out.
  std::unique_ptr<IFtpUploader> worker;
  // Empties PostedScoreFiles on every return, because that vector holds raw pointers into records
  // owned by list.
  struct ClearPosted {
    CPostingState& state;
    ~ClearPosted() { state.PostedScoreFiles.clear(); }
  } clearPosted{state};

  OperationResult found;
  if (mode == PostMode::PostOpen) {
    found = ctx.Hooks.Discovery->OpenScoreFilesForPosting(list);
  } else {
    found = ctx.Hooks.Discovery->FindNewScoreFiles(list, mode);
  }
  // The default discovery source returns ResultFailed, so a run without discovery ends here.
  if (found != OperationResult::ResultSucceeded) return found;
  if (list.empty()) {
    ctx.Hooks.FrontEnd->Beep();
    svc.Status.SendStatus("There are no new score files");
    return OperationResult::ResultNone;
  }
  // Newest first by Modified; null entries count as time 0. std::sort is not stable, so files with
  // equal times may come in any order.
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    int64_t ma = a ? a->Modified : 0, mb = b ? b->Modified : 0;
    return ma > mb;
  });

  if (!svc.Status.SendStatus("Confirming score files to post")) return OperationResult::ResultNone;
  if (!ctx.Hooks.Questions->ConfirmPosting(list)) return OperationResult::ResultCanceled;
  // Only the entries still selected after the dialog count; this is the total the summary measures
  // success against.
  int confirmed = int(std::count_if(list.begin(), list.end(), [](const auto& r) { return r && r->IsSelected(); }));
  state.Confirmed = confirmed;
  if (confirmed == 0) {
    svc.Status.SendStatus("No score files were selected");
    return OperationResult::ResultNone;
  }

  // Every file needs the password. Asked once, before any question about a file: a password
  // this computer cannot decrypt stops the run with one message instead of one per file.
  FtpStop stop = FtpStop::None;
  {
    std::string password;
    // The password is only checked for decryption here and wiped at once; each file fetches it
    // again when it needs it.
    const bool decrypted = ctx.Hooks.Questions->GetFtpPassword(password);
    WipeString(password);
    // Outside a cancel, a password that cannot be decrypted does not return. Every confirmed file
    // then counts as not attempted, and the summary still appears.
    if (!decrypted) {
      if (!svc.Status.IsNotCanceled(false)) return OperationResult::ResultNone;
      stop = FtpStop::NoPassword;
    }
  }

  std::unique_ptr<CTemplateFile> templ;
  if (website && stop == FtpStop::None) {
    // With url "site", directory "scores" and template "t.htm", AppendUrlPath builds
    // "site/scores/t.htm", adding a slash only where none ends the url.
    std::string url = setup.WebsiteUrl;
    AppendUrlPath(url, setup.WebsiteScoreFileDirectory);
    AppendUrlPath(url, setup.ScoreFileTemplateFilename);
    svc.Status.SendStatus("Downloading score file template");
    templ = std::make_unique<CTemplateFile>(
        CTemplateContext{svc, setup, ctx.History, state.PostedScoreFiles, static_cast<const CRoles&>(ctx.Hooks)});
    std::string error;
    if (!templ->Load(url, &error)) {
      // A download cut short by a cancel returns without the failure message or the counts.
      if (svc.Status.GetOperationState(false) == OperationState::Canceling) return OperationResult::ResultFailed;
      // Every file needs the template: one message that names the setting, nothing attempted.
      state.TemplateFailed = true;
      state.NotAttempted = confirmed;
      ShowTemplateDownloadFailure(svc, "score file template", url, error, "Score File Template Filename");
      svc.Log.Printf("Posting stopped: the score file template could not be downloaded; %d not attempted\n", confirmed);
      return OperationResult::ResultFailed;
    }
  }

  // No uploader is made after a stop, and CNoUploader stands in for a null one, so worker is never
  // null below.
  if (stop == FtpStop::None) worker = ctx.Hooks.Site->MakeUploader();
  if (!worker) worker = std::make_unique<CNoUploader>();
  int succeeded = 0;
  // Reset for each run, so a Yes to All from an earlier run does not carry over.
  state.AskBeforePosting = true;
  std::vector<std::string> posted, notPosted;
  bool canceled = false;
  for (auto& record : list) {
    // Cleared before each file, so RegisterIndexEntry and RecordPostedScoreFiles see only this
    // file's records.
    state.PostedScoreFiles.clear();
    if (!record || !record->IsSelected()) continue;
    // Once canceled or stopped, each remaining selected file counts as not attempted, not failed.
    if (canceled || stop != FtpStop::None) {
      notPosted.push_back(record->GetFileName());
      ++state.NotAttempted;
      continue;
    }
    OperationResult r = PostScoreFile(ctx, *record, *worker, templ.get());
    if (Succeeded(r)) {
      state.Succeeded = ++succeeded;
      posted.push_back(record->GetFileName());
      // templ is set here: a website run without a stop loaded it, and a stop skips PostScoreFile.
      if (website) RegisterIndexEntry(setup.IndexData, state.PostedScoreFiles, templ->OutputName);
      RecordPostedScoreFiles(ctx);
      svc.Log.Printf("Posting complete (%d of %d)\n", succeeded, confirmed);
      continue;
    }
    notPosted.push_back(record->GetFileName());
    if (r == OperationResult::ResultSkipped) {
      ++state.Skipped;
      continue;
    }
    // A cancel stops the run at the file it interrupted; what went up before stays posted.
    canceled = r == OperationResult::ResultCanceled || svc.Status.GetOperationState(false) == OperationState::Canceling;
    if (canceled) {
      ++state.NotAttempted;
      continue;
    }
    ++state.Failed;
    // A failure every later file would meet too (refused login, server out of reach) has
    // been reported once; trying the rest would repeat it and may lock the club out.
    stop = worker->RunStop();
  }
  state.PostedScoreFiles.clear();
  if (canceled) {
    // The user asked to stop: no index work, and the summary says what is and is not posted.
    std::string summary = PostGamesCanceledSummary(posted, notPosted, website);
    if (state.Preview) summary = PreviewPrefix + summary;
    svc.Status.SendClosingStatus(summary);
    svc.Log.Printf("%s\n", summary);
    state.CanceledSummary = summary;
    // A canceled website run that posted files leaves the index NotAttempted; the canceled summary
    // tells how to add them.
    state.IndexStatus = website && succeeded > 0 ? IndexOutcome::NotAttempted : IndexOutcome::None;
    return OperationResult::ResultCanceled;
  }
  // A password that cannot be decrypted with 3 confirmed files logs "...cannot be decrypted; 3 not
  // attempted".
  if (stop != FtpStop::None)
    svc.Log.Printf("Posting stopped: %s; %d not attempted\n",
                   stop == FtpStop::NoPassword     ? "the FTP password cannot be decrypted"
                   : stop == FtpStop::LoginRefused ? "the FTP server refused the login"
                   : stop == FtpStop::Untrusted    ? "the server's identity was not trusted"
                                                   : "the FTP server cannot be reached",
                   state.NotAttempted);

  IndexOutcome indexStatus = IndexOutcome::None;
  // NotAttempted covers no successes or a stop; Failed covers a failed step or no index
  // operations; Succeeded needs every step to pass.
  if (website && !setup.IndexTemplateFilename.empty()) {
    indexStatus = IndexOutcome::NotAttempted;
    // After a stop the index could not go up either: the changed months wait for Publish Index.
    if (succeeded > 0 && stop == FtpStop::None) {
      indexStatus = IndexOutcome::Failed;
      if (IIndexOperations* index = ctx.Hooks.Index) {
        // Index Website runs only when the setup asks for a rebuild; otherwise ok starts true.
        bool ok = !setup.RebuildIndexAfterPosting() || index->IndexWebsite();
        // The index pages go up over the run's connection, from the folder of its login.
        if (ok && index->CreateIndexPage() && worker->ReturnToLoginDirectory() && index->PublishIndex(*worker, false))
          indexStatus = IndexOutcome::Succeeded;
      }
    }
  }
  // Destroying worker would also end the connection; this ends it once the index work that reused
  // it is done.
  if (website) worker->Disconnect();
  state.IndexStatus = indexStatus;
  std::string summary =
      PostGamesSummary(confirmed, succeeded, indexStatus, state.PlainText, state.Skipped, state.NotAttempted);
  if (state.Preview) summary = PreviewPrefix + summary;
  // The outcome of a finished run is carried by this line and the state counts, not by the return
  // value.
  svc.Status.SendStatus(summary);
  svc.Log.Printf("%s\n", summary);
  return OperationResult::ResultNone;
}

}  // namespace tx
