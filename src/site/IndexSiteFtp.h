#pragma once
// The website as Index Website walks it, over the FTP worker.
#include <memory>

#include "net/ftp/FTPWorker.h"
#include "site/IndexContext.h"
#include "site/IndexWebsite.h"

namespace tx {

std::unique_ptr<IIndexSite> MakeFtpIndexSite(Services& services, const CSetup& setup);
// Over a worker the caller keeps.
std::unique_ptr<IIndexSite> MakeFtpIndexSite(CFTPWorker& worker);

}  // namespace tx

namespace tx {
// Opens the page quietly as text through the connection and parses it with the digest.
ReadIndexPageFn MakeIndexPageReader(Services& services);
}  // namespace tx
