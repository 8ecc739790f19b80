#include "posting/IndexOperations.h"

#include "net/UrlFetch.h"
#include "posting/Staging.h"
#include "scorefile/Naming.h"
#include "site/CreateIndexPage.h"
#include "site/IndexSiteFtp.h"
#include "site/IndexWebsite.h"
#include "site/PublishIndex.h"

namespace tx {

CIndexHooks MakeIndexHooks(Services& services, AppData& data) {
  CIndexHooks hooks;
  hooks.Fetch = [&services](const std::string& url, std::string& body) {
    return GetURL(services, url, body) == OperationResult::ResultSucceeded;
  };
  hooks.GetStagingDirectory = [&services, &data] { return GetStagingDirectory(services, data).string(); };
  hooks.SaveData = [&services, &data] { return SaveData(services, data); };
  hooks.MakeSite = [&services, &data] { return MakeFtpIndexSite(services, data.Setup); };
  hooks.Identify = [&services](CScoreFile& page) { return Identify(page, services, true, nullptr); };
  return hooks;
}

CIndexOperations::CIndexOperations(Services& services, AppData& data, CIndexState& index)
    : ctx_{services, data.Setup, index, MakeIndexHooks(services, data)} {}

bool CIndexOperations::IndexWebsite() { return tx::IndexWebsite(ctx_, MakeIndexPageReader(ctx_.Svc)); }

bool CIndexOperations::CreateIndexPage() { return tx::CreateIndexPage(ctx_); }

bool CIndexOperations::PublishIndex(IFtpUploader& worker, bool publishAll) {
  return tx::PublishIndex(
      ctx_, [&worker](const std::string& local, const std::string& remote) { return worker.UploadFile(local, remote); },
      publishAll);
}

}  // namespace tx
