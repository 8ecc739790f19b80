#pragma once
// The Post Games driver: setup checks, discovery, confirmation, one posting per confirmed
// file, the upload history, the summary line and the index.
#include <string>
#include <vector>

#include "posting/PostContext.h"

namespace tx {

OperationResult PostGames(CPostContext& ctx, PostMode mode);

// The posting commands' closing status text: "Upload was unsuccessful" (or "Template download
// was unsuccessful"), "Canceled" or none.
void ReportPostGamesResult(Services& svc, OperationResult result, bool templateFailed = false);

// Records PostedScoreFiles in the history (a record declared posted by hand gives way) and
// saves; HistorySaved says whether the save worked.
void RecordPostedScoreFiles(CPostContext& ctx);

// The summary line of a run; plainText: files posted as plain text. The files neither posted,
// skipped nor left unattempted count as failed.
std::string PostGamesSummary(int confirmed, int succeeded, IndexOutcome index, int plainText = 0, int skipped = 0,
                             int notAttempted = 0);
// The summary line of a canceled run: the files posted and those not, by name.
std::string PostGamesCanceledSummary(const std::vector<std::string>& posted, const std::vector<std::string>& notPosted,
                                     bool website);

}  // namespace tx
