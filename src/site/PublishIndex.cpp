/*
 * Uploads the index pages that the last Create Index left in the staging directory, and shows them
 * in the browser view. PublishIndex goes through the context's page list in order and sends each
 * chosen page through the given upload function. The first failed upload stops the loop, and
 * ChangedMonths, LastPublishTime and the saved data are then left as they were. The two commands
 * wrap Create Index and a full publish with a status report; the publish also runs inside the busy
 * state.
 */
#include "site/PublishIndex.h"

#include <fmt/printf.h>
#include <filesystem>

#include "log/Logfile.h"
#include "platform/Errors.h"
#include "platform/Utf8Path.h"
#include "records/Setup.h"
#include "site/CreateIndexPage.h"
#include "status/Services.h"
#include "status/StatusChannel.h"

namespace fs = std::filesystem;

namespace tx {

namespace {

void Navigate(CIndexContext& ctx, const std::string& url) { ctx.Hooks.FrontEnd->Navigate(url); }

std::string StagingDirectory(CIndexContext& ctx) { return ctx.Hooks.Store->GetStagingDirectory(); }

}  // namespace

bool PublishIndex(CIndexContext& ctx, const IndexUploadFn& upload, bool allPages) {
  Services& svc = ctx.Svc;
  CSetup& setup = ctx.Setup;
  CIndexState& index = ctx.Index;
  if (setup.IndexFilename.empty()) {
    svc.Status.SendStatus("Setup required: Website: Index Filename");
    return false;
  }
  bool result = false;
  // With no index created or an empty page list, nothing is uploaded and "Publish Index failed" is
  // reported.
  if (index.IndexCreated && !index.IndexPages.empty()) {
    fs::path staging = PathFromUtf8(StagingDirectory(ctx));
    Navigate(ctx, Utf8FromPath((staging / PathFromUtf8(index.IndexPages.front().FileName))));
    bool failed = false;
    for (const CIndexPage& page : index.IndexPages) {
      // Pages with Year 0 are sent every time. Without allPages, a month page is sent only when
      // its year and month are marked changed.
      if (!allPages && page.Year != 0 && !index.IsMonthChanged(page.Year, page.Month)) continue;
      // An empty upload function counts as a failed upload and stops the loop.
      result = upload && upload(Utf8FromPath((staging / PathFromUtf8(page.FileName))), page.FileName);
      if (!result) {
        failed = true;
        break;
      }
    }
    if (!failed) {
      // Once every chosen page is up, the view moves from the local copy to the published main
      // page. The changed-month marks are cleared, so the next partial publish sends only later
      // changes.
      Navigate(ctx, JoinSiteUrl(setup.WebsiteUrl, index.IndexPages.front().FileName));
      index.ChangedMonths.clear();
      setup.LastPublishTime = ctx.CurrentTime();
      ctx.Hooks.Store->SaveData();
    }
  }
  std::string text = fmt::sprintf("Publish Index %s", result ? "complete" : "failed");
  svc.Status.SendStatus(text);
  svc.Log.Printf("%s\n", text);
  return result;
}

bool CreateIndexCommand(CIndexContext& ctx) {
  bool ok = CreateIndexPage(ctx);
  // IndexPages.front() is read only after CreateIndexPage succeeded; the local main page comes
  // from the staging directory.
  if (ok)
    Navigate(ctx,
             Utf8FromPath((PathFromUtf8(StagingDirectory(ctx)) / PathFromUtf8(ctx.Index.IndexPages.front().FileName))));
  ctx.Svc.Status.SendStatus(fmt::sprintf("Create Index %s", ok ? "complete" : "failed"));
  return ok;
}

bool PublishIndexCommand(CIndexContext& ctx, const IndexUploadFn& upload) {
  BusyScope busy(ctx.Svc.Status);
  return PublishIndex(ctx, upload, true);
}

}  // namespace tx
