#pragma once
// What a posting run works with: the application's state it reads and writes, and the
// operations of other modules it calls, injected so the run can be driven with fakes.
#include <memory>
#include <string>
#include <vector>

#include "records/ScoreFile.h"
#include "scorefile/WebFiles.h"
#include "site/Roles.h"
#include "site/TemplateFile.h"
#include "status/OperationResult.h"

namespace tx {

class CColScoreFile;
struct CIndexState;
struct CSetup;
struct Services;

// The index operations that follow a posting run.
class IIndexOperations {
 public:
  virtual ~IIndexOperations() = default;
  virtual bool IndexWebsite() = 0;
  virtual bool CreateIndexPage() = 0;
  virtual bool PublishIndex(IFtpUploader& worker, bool publishAll) = 0;
};

// Where a run's candidate score files come from.
class IScoreFileSource {
 public:
  virtual ~IScoreFileSource() = default;
  // Appends the new score files (all recent ones for a repost).
  virtual OperationResult FindNewScoreFiles(CSFPtrArray& list, PostMode mode) {
    (void)list, (void)mode;
    return OperationResult::ResultFailed;
  }
  // Appends the files the user picks.
  virtual OperationResult OpenScoreFilesForPosting(CSFPtrArray& list) {
    (void)list;
    return OperationResult::ResultFailed;
  }
};

inline IScoreFileSource& NoScoreFileSource() {
  static IScoreFileSource none;
  return none;
}

// The roles a posting run is given: those of the template and the index, the discovery and
// the index operations that follow the run (none: the index is not attempted).
struct CPostHooks : CRoles {
  IScoreFileSource* Discovery = &NoScoreFileSource();
  IIndexOperations* Index = nullptr;
};

// What became of the index after a run.
enum class IndexOutcome {
  None,          // no index: BridgeWebs, or nothing was posted to a website
  NotAttempted,  // no file succeeded, or the run was canceled after posting some
  Failed,
  Succeeded,
};

// Application state a run changes besides the history and the index data.
struct CPostingState {
  std::vector<CScoreFile*> PostedScoreFiles;  // not owned
  bool AskBeforePosting = true;
  // How the last run ended, for front ends that report it beyond the summary line: the
  // confirmed and posted counts and the index outcome. A caller may set Confirmed to -1 to learn
  // that the setup checks stopped the run.
  int Confirmed = 0;
  int Succeeded = 0;
  // The confirmed files that were not posted, by why: the user passed over them, their
  // posting failed, or the run stopped before them (a cancel, or a failure every file would
  // meet: no password, no server, refused login, no template).
  int Skipped = 0;
  int Failed = 0;
  int NotAttempted = 0;
  // The score file template could not be downloaded: nothing was posted.
  bool TemplateFailed = false;
  IndexOutcome IndexStatus = IndexOutcome::None;
  // Files posted with their plain text because no converter is installed.
  int PlainText = 0;
  // False when the history could not be saved after the run: the uploads are then not on
  // record, and a front end that exits must say so rather than report success.
  bool HistorySaved = true;
  // Set by the caller for a preview: the roles record instead of writing, and the run's
  // summary and logfile lines say that nothing went up.
  bool Preview = false;
  // The closing words of a run that a cancel ended: which files were posted and which not.
  std::string CanceledSummary;
};

struct CPostContext {
  Services& Svc;
  CSetup& Setup;
  CColScoreFile& History;
  CIndexState& Index;
  CPostingState& State;
  CPostHooks Hooks;
};

// Joins a URL and a path component with one forward slash; backslashes of the component
// become forward slashes.
void AppendUrlPath(std::string& url, std::string_view component);

}  // namespace tx
