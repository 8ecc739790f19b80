// Breadth-first walk of the remote tree: one LIST per directory, parsed by the program (so the
// names are exactly what the server listed), no file is fetched.
#include "log/Logfile.h"
#include "net/ftp/FTPWorker.h"
#include "status/Report.h"
#include "status/Services.h"

namespace tx {

namespace {
size_t AppendListing(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}
}  // namespace

int CFTPWorker::WalkTree(const WalkCallback& callback) {
  if (!handle_) {
    ReportSystemError(services_, err::InternetIncorrectHandleState, "CFTPWorker::WalkTree");
    return 0;
  }
  auto list = [&](const std::string& dir, std::string& listing) {
    CURLcode rc = Retrying("List " + dir, [&] {
      listing.clear();
      ResetOperation();
      // The folder's URL ends in "/": libcurl changes into it and sends LIST.
      curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(Resolve(dir)).c_str());
      curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &AppendListing);
      curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &listing);
      return Perform();
    });
    if (rc != CURLE_OK) {
      CInternetException e = LastError(rc);
      SetLastInternetResponse(e.Message());
      ReportSystemError(services_, e.ErrorCode(), "CFTPWorker::WalkTree");
      return false;
    }
    return true;
  };
  return WalkListedTree(
      list, [&](const FtpFileInfo& file, const std::string& dir) { return callback(*this, file, dir); },
      [&](const std::string& line) { services_.Log.Printf("%s\n", line); });
}

}  // namespace tx
