/*
 * Gives a posting run the three index operations by handing one shared index context to the site
 * module's free functions. Index Website also gets the stored page reader, and Publish Index gets
 * the uploader the run passes in.
 */
#include "posting/IndexOperations.h"

#include "site/CreateIndexPage.h"
#include "site/IndexWebsite.h"
#include "site/PublishIndex.h"

namespace tx {

CIndexOperations::CIndexOperations(Services& services, CSetup& setup, CIndexState& index, CIndexHooks hooks,
                                   ReadIndexPageFn readPage)
    : ctx_{services, setup, index, std::move(hooks)}, readPage_(std::move(readPage)) {}

bool CIndexOperations::IndexWebsite() { return tx::IndexWebsite(ctx_, readPage_); }

bool CIndexOperations::CreateIndexPage() { return tx::CreateIndexPage(ctx_); }

bool CIndexOperations::PublishIndex(IFtpUploader& worker, bool publishAll) {
  // Turns the run's uploader into the plain upload callback that PublishIndex takes. The worker is
  // captured by reference, so it must stay alive until the call returns.
  return tx::PublishIndex(
      ctx_, [&worker](const std::string& local, const std::string& remote) { return worker.UploadFile(local, remote); },
      publishAll);
}

}  // namespace tx
