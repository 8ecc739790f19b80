/*
 * Adapts the FTP worker to the index site interface, either owning a worker built from the setup
 * or using one the caller keeps, and provides the page reader Index Website calls. Each remote
 * file is downloaded whole and then read back from memory in pieces.
 */
#include "site/IndexSiteFtp.h"

#include <cstring>

#include "net/ftp/FtpSettings.h"
#include "records/FtpConnection.h"

namespace tx {

namespace {

// A remote file read whole on open, then handed out in pieces.
class CMemoryStream : public CScoreFileStream {
 public:
  explicit CMemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t Read(void* buffer, size_t n) override {
    // pos_ never passes the size, so the subtraction cannot wrap; at the end Read returns 0.
    size_t k = std::min(n, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, k);
    pos_ += k;
    return k;
  }

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

class CFtpIndexSite : public IIndexSite, public CFtpConnection {
 public:
  CFtpIndexSite(Services& services, const CSetup& setup)
      : own_(std::make_unique<CFTPWorker>(services, FtpSettingsFromSetup(setup))), worker_(*own_) {}
  explicit CFtpIndexSite(CFTPWorker& worker) : worker_(worker) {}

  bool Login() override { return worker_.Login() != 0; }
  bool SetCurrentDirectory(const std::string& directory) override {
    return worker_.SetCurrentDirectory(directory) != 0;
  }
  bool WalkTree(const WalkCallback& callback) override {
    return worker_.WalkTree([&](CFTPWorker&, const FtpFileInfo& file, const std::string& directory) {
      return callback(file.Name, directory);
    }) != 0;
  }
  // The site is its own connection, since it also derives from CFtpConnection.
  CFtpConnection* Connection() override { return this; }
  void Disconnect() override { worker_.Disconnect(); }

  std::unique_ptr<CScoreFileStream> OpenFile(const std::string& remotePath, bool binary) override {
    std::string bytes;
    // The whole remote file is fetched before the stream is returned.
    worker_.DownloadFile(remotePath, !binary, bytes);
    return std::make_unique<CMemoryStream>(std::move(bytes));
  }

 private:
  std::unique_ptr<CFTPWorker> own_;
  CFTPWorker& worker_;
};

}  // namespace

std::unique_ptr<IIndexSite> MakeFtpIndexSite(Services& services, const CSetup& setup) {
  return std::make_unique<CFtpIndexSite>(services, setup);
}

std::unique_ptr<IIndexSite> MakeFtpIndexSite(CFTPWorker& worker) { return std::make_unique<CFtpIndexSite>(worker); }

}  // namespace tx

namespace tx {
ReadIndexPageFn MakeIndexPageReader(Services& services) {
  return [&services](CScoreFile& page, const std::string& remotePath, CFtpConnection* connection) {
    // Parse runs only after Open succeeds.
    return page.Open(services, remotePath, connection, true, false) && page.Parse(services, true);
  };
}
}  // namespace tx
