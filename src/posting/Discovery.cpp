/*
 * Gathers the score files to post. FindNewScoreFiles scans the configured folder,
 * OpenScoreFilesForPosting takes files the user picks, and AskPostAnyway decides for each file
 * whether to go on. setup.IsBridgeWebs() chooses the kind of file throughout: the four game
 * extensions are read as game files, and otherwise .txt text score files are used. Each found file
 * becomes a parsed CScoreFile pushed onto the caller's list, and the upload history decides what
 * was already posted.
 */
#include "posting/Discovery.h"

#include <fmt/printf.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>

#include "log/Logfile.h"
#include "platform/AsciiText.h"
#include "platform/Errors.h"
#include "platform/LocalTime.h"
#include "platform/Utf8Path.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "records/UploadHistory.h"
#include "status/Report.h"
#include "status/Services.h"
#include "status/StatusChannel.h"
#include "status/Ui.h"

namespace tx {

namespace fs = std::filesystem;

namespace {

constexpr const char* GameExtensions[4] = {".acm", ".aca", ".ace", ".acl"};

// The comparison ignores ASCII case, so ".ACM" matches.
bool IsGameExtension(std::string_view extension) {
  for (const char* e : GameExtensions)
    if (EqualNoCase(extension, e)) return true;
  return false;
}

// Converts a file time to seconds since the Unix epoch, for comparison with
// setup.PostFilesModifiedAfter.
int64_t Seconds(fs::file_time_type t) {
  using namespace std::chrono;
  return duration_cast<seconds>(file_clock::to_sys(t).time_since_epoch()).count();
}

}  // namespace

OperationResult FindNewScoreFiles(Services& services, const CSetup& setup, CSFPtrArray& list, PostMode mode,
                                  CColScoreFile& history) {
  if (setup.ScoreFileDirectory.empty()) {
    services.Status.SendStatus("Setup required: Computer: Score File Directory");
    return OperationResult::ResultNone;
  }
  const bool bridgeWebs = setup.IsBridgeWebs();
  std::error_code ec;
  fs::directory_iterator it(PathFromUtf8(setup.ScoreFileDirectory), ec);
  if (ec) {
    // A folder that is gone or unreadable is not "no new files": the scorer must hear of it.
    const uint32_t code = ErrorFromErrno(ec.value());
    LogOperation(services, "FindNewScoreFiles: FindFirstFile");
    services.Log.Printf("Error(%d)=[%s]\n", int32_t(code), GetErrorText(code));
    ShowMessage(services,
                fmt::sprintf("The score file directory cannot be read:\r\n%s\r\n%s", setup.ScoreFileDirectory,
                             GetErrorText(code)),
                MbIcon::Error);
    return OperationResult::ResultFailed;
  }
  // increment(ec) does not throw. An error while listing ends the loop, and the files found so far
  // are returned.
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::string extension = Utf8FromPath(entry.path().extension());
    // The cheap extension test runs before any per-file status query.
    if (bridgeWebs ? !IsGameExtension(extension) : !EqualNoCase(extension, ".txt")) continue;
    std::error_code ec2;
    if (!entry.is_regular_file(ec2)) continue;
    // Only files newer than the cut-off are opened: a large directory stays fast.
    auto mtime = entry.last_write_time(ec2);
    // A file whose time equals the cut-off is also skipped. The same test repeats on
    // record->Modified after Open.
    if (ec2 || Seconds(mtime) <= setup.PostFilesModifiedAfter) continue;

    auto record = std::make_unique<CScoreFile>();
    if (!record->Open(services, Utf8FromPath(entry.path()), nullptr, false, bridgeWebs)) continue;
    if (record->Modified <= setup.PostFilesModifiedAfter) continue;
    // Files that fail to open or parse are left out without a message.
    if (!record->Parse(services, true)) continue;
    // In Repost mode every qualifying file is listed, already posted ones included, but each
    // starts unselected. Otherwise, a file found in the history is skipped.
    if (mode == PostMode::Repost) {
      record->SetSelected(false);
      // Shown as it was posted, with what was typed at the Identify question then.
      if (const CScoreFile* posted = history.Lookup(*record); posted && !posted->IsAddedByHand())
        record->TakeIdentificationFrom(*posted);
    } else if (history.Lookup(*record)) {
      continue;
    }
    record->Close(false);
    list.push_back(std::move(record));
  }
  return OperationResult::ResultSucceeded;
}

OperationResult OpenScoreFilesForPosting(Services& services, const CSetup& setup, CSFPtrArray& list) {
  const bool bridgeWebs = setup.IsBridgeWebs();
  FileDialogRequest request;
  request.Title = "Open Score Files For Posting";
  request.InitialFolder = setup.ScoreFileDirectory;
  request.MultiSelect = true;
  // The filter is description and pattern pairs separated by '|' and ending in "||", and "All
  // Files" is always offered.
  request.Filter = std::string(bridgeWebs ? "ACBLscore Files (*.acm;*.aca;*.ace;*.acl)|*.acm;*.aca;*.ace;*.acl"
                                          : "Text Files (*.txt)|*.txt") +
                   "|All Files (*.*)|*.*||";
  FileDialogResult answer = services.Ui.AskOpenFiles(request);
  if (!answer.Ok) return OperationResult::ResultCanceled;
  // Every chosen path gets a record, even one that failed to open. Parse runs only after a
  // successful Open.
  for (const std::string& path : answer.Paths) {
    auto record = std::make_unique<CScoreFile>();
    if (record->Open(services, path, nullptr, false, bridgeWebs)) record->Parse(services, true);
    list.push_back(std::move(record));
  }
  return OperationResult::ResultSucceeded;
}

PostAnyway AskPostAnyway(Services& services, const CScoreFile& record, std::string message, bool& askBeforePosting,
                         int64_t now) {
  // Once askBeforePosting is false, as after Yes to All, every file posts without a question.
  if (!askBeforePosting) return PostAnyway::Post;
  // A now of 0 means the current time; callers may pass a fixed time instead.
  if (now == 0) now = Now();
  // The age warning is built only when no message was given, and any given message always leads to
  // the question.
  if (message.empty() && now - record.Modified > FourHours)
    message = fmt::sprintf("A score file is more than four hours old.\r\n\r\n%s: Last modified: %s", record.Path,
                           record.GetModifiedText());
  if (message.empty()) return PostAnyway::Post;
  message +=
      "\r\n\r\nPost this file anyway?\r\n\r\nPress Yes to post this file\r\nPress No to skip this "
      "file\r\nPress Cancel to cancel posting";
  services.Log.LogMessageBox(message);
  PostAnywayAnswer answer = services.Ui.AskPostAnyway(message);
  switch (answer) {
    case PostAnywayAnswer::Yes: services.Log.Printf("Press=[%s]\n", "Yes"); return PostAnyway::Post;
    case PostAnywayAnswer::YesToAll:
      services.Log.Printf("Press=[%s]\n", "Yes to All");
      // Clearing the caller's flag makes later calls for the remaining files return Post at once.
      askBeforePosting = false;
      return PostAnyway::Post;
    case PostAnywayAnswer::No: services.Log.Printf("Press=[%s]\n", "No"); return PostAnyway::Skip;
    case PostAnywayAnswer::Cancel: services.Log.Printf("Press=[%s]\n", "Cancel"); return PostAnyway::Cancel;
  }
  // Any other answer value is logged as its number, and the file is skipped.
  services.Log.Printf("Press=[%s]\n", fmt::sprintf("%d", int(answer)));
  return PostAnyway::Skip;
}

}  // namespace tx
