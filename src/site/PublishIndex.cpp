#include "site/PublishIndex.h"

#include <fmt/printf.h>
#include <filesystem>

#include "log/Logfile.h"
#include "platform/Errors.h"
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
  if (index.IndexCreated && !index.IndexPages.empty()) {
    fs::path staging = fs::path(StagingDirectory(ctx));
    Navigate(ctx, (staging / fs::path(index.IndexPages.front().FileName)).string());
    bool failed = false;
    for (const CIndexPage& page : index.IndexPages) {
      if (!allPages && page.Year != 0 && !index.IsMonthChanged(page.Year, page.Month)) continue;
      result = upload && upload((staging / fs::path(page.FileName)).string(), page.FileName);
      if (!result) {
        failed = true;
        break;
      }
    }
    if (!failed) {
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
  if (ok) Navigate(ctx, (fs::path(StagingDirectory(ctx)) / fs::path(ctx.Index.IndexPages.front().FileName)).string());
  ctx.Svc.Status.SendStatus(fmt::sprintf("Create Index %s", ok ? "complete" : "failed"));
  return ok;
}

bool PublishIndexCommand(CIndexContext& ctx, const IndexUploadFn& upload) {
  BusyScope busy(ctx.Svc.Status);
  return PublishIndex(ctx, upload, true);
}

}  // namespace tx
