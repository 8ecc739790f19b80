// Upload, removal and download of single files over the worker's connection.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "log/Logfile.h"
#include "net/ftp/FTPWorker.h"
#include "platform/FileUtil.h"
#include "platform/Utf8Path.h"
#include "status/Report.h"
#include "status/Services.h"
#include "status/StatusChannel.h"

namespace tx {

namespace {
constexpr const char* PutFileOperation = "CFTPWorker::UploadFile: CFtpConnection::PutFile";

size_t ReadLocal(char* buffer, size_t size, size_t n, void* file) {
  size_t got = std::fread(buffer, 1, size * n, static_cast<std::FILE*>(file));
  if (got == 0 && std::ferror(static_cast<std::FILE*>(file))) return CURL_READFUNC_ABORT;
  return got;
}

size_t AppendBytes(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Names reach the server inside commands: a line break would start another command.
bool SafeName(std::string_view path) {
  return path.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool IsPartName(std::string_view name) {
  std::string_view suffix = CFTPWorker::kPartSuffix;
  return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

bool Accepted(const FtpExchange* x) { return x && x->Code / 100 == 2; }

// The names of an NLST reply, one a line; some servers list with the folder in front.
std::vector<std::string> NamesOfListing(const std::string& listing) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t slash = line.rfind('/');
    if (slash != std::string::npos) line.erase(0, slash + 1);
    if (!line.empty()) names.push_back(line);
    start = end + 1;
  }
  return names;
}

// Seconds of an MDTM reply ("213 YYYYMMDDHHMMSS[.fff]"); 0 when it has none.
int64_t ModifiedSeconds(const FtpExchange* x) {
  if (!x || x->Code != 213 || x->Reply.size() < 18) return 0;
  const std::string digits = x->Reply.substr(4, 14);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  auto field = [&](size_t at, size_t n) { return std::stoi(digits.substr(at, n)); };
  using namespace std::chrono;
  const year_month_day day{year{field(0, 4)}, month{unsigned(field(4, 2))}, std::chrono::day{unsigned(field(6, 2))}};
  if (!day.ok()) return 0;
  return sys_days{day}.time_since_epoch() / seconds{1} + field(8, 2) * 3600 + field(10, 2) * 60 + field(12, 2);
}
}  // namespace

int CFTPWorker::UploadFile(const std::string& localPath, std::string_view remotePath) {
  return PutFile(localPath, remotePath, true);
}

int CFTPWorker::StageFile(const std::string& localPath, std::string_view remotePath) {
  return PutFile(localPath, remotePath, false);
}

int CFTPWorker::PutFile(const std::string& localPath, std::string_view remotePath, bool rename) {
  BusyScope busy(services_.Status);
  if (!handle_ && !Login()) return 0;
  Path target = Resolve(remotePath);
  if (target.Parts.empty() || !SafeName(remotePath)) {
    ReportSystemError(services_, err::InvalidName, PutFileOperation);
    return 0;
  }
  services_.Status.StatusPrintf("Uploading file: %s", target.Parts.back());

  std::FILE* file = OpenFile(PathFromUtf8(localPath), "rb");
  if (!file) {
    ReportSystemError(services_, ErrorFromErrno(errno), PutFileOperation);
    return 0;
  }
  uint64_t size = 0;
  if (uint32_t rc = GetFileSize(PathFromUtf8(localPath), size)) {
    std::fclose(file);
    ReportSystemError(services_, rc, PutFileOperation);
    return 0;
  }

  Path dir = target;
  const std::string name = dir.Parts.back();
  dir.Parts.pop_back();
  const std::string temp = PartName(name);
  Path tempPath = dir;
  tempPath.Parts.push_back(temp);

  // The first upload into a folder looks for what a killed run left there. Listing the folder
  // (and making it when missing) costs no MKD for levels that exist: the CWDs are needed anyway.
  std::vector<std::string> others;
  const std::string dirKey = ServerPath(dir);
  // (Over SFTP there is no server clock to judge their age by: left alone.)
  if (!endpoint_.Sftp && std::find(swept_.begin(), swept_.end(), dirKey) == swept_.end()) {
    // Once per folder, listed or not: some servers refuse to list an empty folder.
    std::vector<std::string> names;
    swept_.push_back(dirKey);
    const std::string ownMark = "." + runMark_ + std::string(kPartSuffix);
    if (ListNames(dir, names))
      for (const std::string& n : names)
        if (IsPartName(n) && !n.ends_with(ownMark) && SafeName(n)) others.push_back(n);
  }

  size_t mark = Mark();
  bool readFailed = false;
  uint64_t onServer = 0;
  CURLcode rc = Retrying("Upload " + ServerPath(target), [&] {
    ResetOperation();
    std::rewind(file);
    // A further try overwrites the temporary copy of the try before.
    curl_easy_setopt(handle_, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR));
    curl_easy_setopt(handle_, CURLOPT_URL, FileUrl(tempPath).c_str());
    curl_easy_setopt(handle_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle_, CURLOPT_READFUNCTION, &ReadLocal);
    curl_easy_setopt(handle_, CURLOPT_READDATA, file);
    curl_easy_setopt(handle_, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    showProgress_ = true;
    // The size check rides on the upload's own round trip.
    if (!sizeRefused_ && !endpoint_.Sftp) postquote_.push_back("*SIZE " + temp);
    mark = Mark();
    CURLcode result = Perform();
    readFailed = std::ferror(file) != 0;
    if (result != CURLE_OK || readFailed) return result;
    if (!ServerSize(dir, temp, mark, onServer) || onServer != size) {
      services_.Log.Printf("Size check=[%s] local=[%llu] server=[%llu]\n", ServerPath(tempPath),
                           (unsigned long long)size, (unsigned long long)onServer);
      sizeMismatch_ = true;
      return CURLE_PARTIAL_FILE;
    }
    return CURLE_OK;
  });
  std::fclose(file);
  services_.Status.HideProgress();

  if (rc == CURLE_OK) {
    ++verified_;
    services_.Log.Printf("Verified upload=[%s] bytes=[%llu]\n", ServerPath(target), (unsigned long long)size);
    if (!rename) {
      staged_.push_back({dir, temp, name});
      SweepLeftovers(dir, temp, others);
      return 1;
    }
    std::vector<std::pair<std::string, std::string>> pair{{temp, name}};
    RenameOver(dir, pair);
    if (pair.empty()) {
      SweepLeftovers(dir, name, others);
      return 1;
    }
    RemoveTemporary(tempPath);
    SetLastInternetResponse(endpoint_.Sftp ? renameFailure_ : trace_.LastReply());
    ReportSystemError(services_, err::InternetExtendedError, PutFileOperation);
    return 0;
  }

  const bool canceled = rc == CURLE_ABORTED_BY_CALLBACK && !services_.Status.IsNotCanceled(false);
  const bool mismatch = sizeMismatch_;
  CInternetException e = LastError(rc);
  uint32_t code = readFailed ? err::ReadFault : e.ErrorCode();
  // A cut-short upload never reached its real name; its temporary copy goes.
  if (endpoint_.Sftp || trace_.LastExchange("STOR", mark)) RemoveTemporary(tempPath);
  if (canceled) {
    services_.Log.Printf("Upload canceled=[%s]\n", ServerPath(target));
    return 0;
  }
  if (mismatch) {
    SetLastInternetResponse(fmt::format("The FTP server holds {} bytes of {}, but {} bytes were sent.", onServer,
                                        ServerPath(target), size));
    code = err::InternetExtendedError;
  } else {
    SetLastInternetResponse(e.Message());
  }
  ReportSystemError(services_, code, PutFileOperation);
  return 0;
}

bool CFTPWorker::ServerSize(const Path& dir, const std::string& name, size_t mark, uint64_t& size) {
  size = 0;
  if (!sizeRefused_ && !endpoint_.Sftp) {
    const FtpExchange* x = trace_.LastExchange("SIZE", mark);
    if (x && x->Code == 213) {
      try {
        size = std::stoull(x->Reply.substr(4));
        return true;
      } catch (const std::exception&) {
        return false;
      }
    }
    // Not implemented: later uploads on this connection are checked by listing at once.
    if (x && (x->Code == 500 || x->Code == 502 || x->Code == 504)) sizeRefused_ = true;
  }
  std::string listing;
  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(dir).c_str());
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &AppendBytes);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &listing);
  if (Perform() != CURLE_OK) return false;
  for (const FtpFileInfo& file : ParseFtpListing(listing))
    if (file.Name == name && !file.IsDirectory) {
      size = file.Size;
      return true;
    }
  return false;
}

void CFTPWorker::SweepLeftovers(const Path& dir, const std::string& fresh, const std::vector<std::string>& others) {
  if (others.empty()) return;
  // Another copy of the program may be posting into this folder right now: only what has not
  // been written to for a long while, by the server's own clock, was left by a killed run.
  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(dir).c_str());
  curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
  prequote_.push_back("*MDTM " + fresh);
  for (const std::string& n : others) prequote_.push_back("*MDTM " + n);
  size_t mark = Mark();
  if (Perform() != CURLE_OK) return;
  const int64_t now = ModifiedSeconds(trace_.LastExchange("MDTM " + fresh, mark));
  if (now == 0) return;
  std::vector<std::string> stale;
  for (const std::string& n : others) {
    const int64_t written = ModifiedSeconds(trace_.LastExchange("MDTM " + n, mark));
    if (written != 0 && now - written >= kLeftoverAgeSeconds) stale.push_back(n);
  }
  if (stale.empty()) return;
  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(dir).c_str());
  curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
  for (const std::string& n : stale) prequote_.push_back("*DELE " + n);
  mark = Mark();
  if (Perform() != CURLE_OK) return;
  for (const std::string& n : stale)
    if (Accepted(trace_.LastExchange("DELE " + n, mark)))
      services_.Log.Printf("Removed unfinished upload=[%s]\n", ServerPath(dir) + "/" + n);
}

bool CFTPWorker::ListNames(const Path& dir, std::vector<std::string>& names) {
  // Into the folder first, making what is missing: a folder just made holds nothing, so its
  // listing is not asked for. The listing then needs no CWD of its own.
  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(dir).c_str());
  curl_easy_setopt(handle_, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR));
  curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
  const size_t mark = Mark();
  if (Perform() != CURLE_OK) return false;
  if (Accepted(trace_.LastExchange("MKD", mark))) {
    names.clear();
    return true;
  }
  std::string listing;
  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(dir).c_str());
  curl_easy_setopt(handle_, CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &AppendBytes);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &listing);
  if (Perform() != CURLE_OK) return false;
  names = NamesOfListing(listing);
  return true;
}

void CFTPWorker::RenameOver(const Path& dir, std::vector<std::pair<std::string, std::string>>& pairs,
                            bool deleteFirst) {
  if (endpoint_.Sftp) {
    SftpRenameOver(dir, pairs);
    if (!pairs.empty())
      renameFailure_ = fmt::format("The server would not rename {} to {}.", pairs.front().first, pairs.front().second);
    return;
  }
  // Pairs whose rename the server took up (RNFR 350) but would not finish over the old file;
  // only those get the old file deleted, so a server that renames nothing loses nothing.
  std::vector<std::pair<std::string, std::string>> retry;
  if (deleteFirst) retry.swap(pairs);
  std::vector<std::pair<std::string, std::string>> failed;
  for (int attempt = deleteFirst ? 1 : 0; attempt < 2; ++attempt) {
    std::vector<std::pair<std::string, std::string>>& round = attempt == 0 ? pairs : retry;
    if (round.empty()) continue;
    // Each pair's RNFR and RNTO answers; a further try after a lost connection sends only the
    // pairs not yet renamed.
    std::vector<FtpExchange> from(round.size()), to(round.size());
    CURLcode rc = Retrying("Rename", [&] {
      ResetOperation();
      curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(dir).c_str());
      curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
      std::vector<size_t> sent;
      for (size_t i = 0; i < round.size(); ++i) {
        if (Accepted(&to[i])) continue;
        const auto& [temp, name] = round[i];
        // The second round is for servers that refuse to rename over an existing file: the old
        // one goes right before the rename, one round trip earlier.
        if (attempt == 1) prequote_.push_back("*DELE " + name);
        prequote_.push_back("*RNFR " + temp);
        prequote_.push_back("*RNTO " + name);
        sent.push_back(i);
      }
      size_t mark = Mark();
      CURLcode result = Perform();
      const auto& all = trace_.Exchanges();
      size_t f = 0, t = 0;
      for (size_t k = mark; k < all.size(); ++k) {
        if (all[k].Command.rfind("RNFR ", 0) == 0 && f < sent.size()) from[sent[f++]] = all[k];
        if (all[k].Command.rfind("RNTO ", 0) == 0 && t < sent.size()) to[sent[t++]] = all[k];
      }
      return result;
    });
    for (size_t i = 0; i < round.size(); ++i) {
      if (Accepted(&to[i])) continue;
      const bool begun = rc == CURLE_OK && from[i].Code == 350;
      if (attempt == 0 && begun)
        retry.push_back(round[i]);
      else
        failed.push_back(round[i]);
    }
  }
  pairs = std::move(failed);
}

int CFTPWorker::CommitStaged() {
  if (staged_.empty()) return 1;
  if (!handle_) {
    staged_.clear();
    ReportSystemError(services_, err::InternetConnectionAborted, PutFileOperation);
    return 0;
  }
  BusyScope busy(services_.Status);
  std::vector<Staged> staged = std::move(staged_);
  staged_.clear();
  bool ok = true;
  // One round per run of files in the same folder, in the order staged.
  for (size_t i = 0; i < staged.size();) {
    size_t j = i;
    std::vector<std::pair<std::string, std::string>> pairs;
    while (j < staged.size() && ServerPath(staged[j].Dir) == ServerPath(staged[i].Dir)) {
      pairs.emplace_back(staged[j].Temp, staged[j].Final);
      ++j;
    }
    if (ok) RenameOver(staged[i].Dir, pairs);
    if (!pairs.empty()) {
      if (ok) {
        SetLastInternetResponse(endpoint_.Sftp ? renameFailure_ : trace_.LastReply());
        ReportSystemError(services_, err::InternetExtendedError, PutFileOperation);
      }
      ok = false;
      for (const auto& [temp, name] : pairs) {
        Path p = staged[i].Dir;
        p.Parts.push_back(temp);
        DeleteQuietly(p);
      }
    }
    i = j;
  }
  return ok ? 1 : 0;
}

void CFTPWorker::DiscardStaged() {
  std::vector<Staged> staged = std::move(staged_);
  staged_.clear();
  if (!handle_) return;
  for (const Staged& s : staged) {
    Path p = s.Dir;
    p.Parts.push_back(s.Temp);
    // A server that does not answer the first removal is not asked again now.
    if (!RemoveTemporary(p)) break;
  }
}

int CFTPWorker::RemoveFolder(std::string_view remotePath) {
  if (!handle_ || !SafeName(remotePath)) return 0;
  Path dir = Resolve(remotePath);
  if (dir.Parts.empty()) return 0;
  std::string shown = ServerPath(dir);
  if (endpoint_.Sftp) {
    std::vector<std::string> names;
    CURLcode listed = CURLE_OK;
    if (!SftpList(dir, names, &listed))
      return listed == CURLE_REMOTE_FILE_NOT_FOUND || listed == CURLE_REMOTE_ACCESS_DENIED ? 1 : 0;
    std::vector<std::string> commands;
    for (const std::string& n : names) {
      Path p = dir;
      p.Parts.push_back(n);
      commands.push_back("*rm " + SftpArg(p));
    }
    commands.push_back("rmdir " + SftpArg(dir));
    const CURLcode rc = SftpQuote(commands);
    const uint32_t status = rc == CURLE_OK ? 0 : LastError(rc).ErrorCode();
    services_.Log.Printf("Remove=[%s] status=[0x%08X]\n", shown, status);
    return status == 0;
  }
  // Listing without making: a folder that is not there is already gone.
  std::string listing;
  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(dir).c_str());
  curl_easy_setopt(handle_, CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &AppendBytes);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &listing);
  CURLcode rc = Perform();
  if (rc == CURLE_REMOTE_ACCESS_DENIED || rc == CURLE_REMOTE_FILE_NOT_FOUND) return 1;
  if (rc != CURLE_OK) {
    services_.Log.Printf("Remove=[%s] status=[0x%08X]\n", shown, LastError(rc).ErrorCode());
    return 0;
  }
  std::vector<std::string> names;
  for (std::string& name : NamesOfListing(listing))
    if (name != "." && name != ".." && SafeName(name)) names.push_back(std::move(name));
  Path parent = dir;
  const std::string leaf = parent.Parts.back();
  parent.Parts.pop_back();
  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(parent).c_str());
  curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
  for (const std::string& n : names) prequote_.push_back("*DELE " + leaf + "/" + n);
  prequote_.push_back("*RMD " + leaf);
  size_t mark = Mark();
  rc = Perform();
  const FtpExchange* x = trace_.LastExchange("RMD", mark);
  uint32_t status = rc != CURLE_OK ? LastError(rc).ErrorCode() : Accepted(x) ? 0 : err::InternetExtendedError;
  services_.Log.Printf("Remove=[%s] status=[0x%08X]\n", shown, status);
  return status == 0;
}

bool CFTPWorker::RemoveTemporary(const Path& file) {
  const bool quick = runStop_ == FtpStop::Unreachable || !services_.Status.IsNotCanceled(false);
  if (!quick) return DeleteQuietly(file);
  // After a cancel or a server that stopped answering: one short try, so that the run ends
  // at once; what stays is removed by a later upload into the folder.
  ignoreCancel_ = true;
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, 2000L);
  curl_easy_setopt(handle_, CURLOPT_SERVER_RESPONSE_TIMEOUT, 2L);
  const bool removed = DeleteQuietly(file);
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, kStallSeconds);
  curl_easy_setopt(handle_, CURLOPT_SERVER_RESPONSE_TIMEOUT, kStallSeconds);
  ignoreCancel_ = false;
  return removed;
}

bool CFTPWorker::DeleteQuietly(const Path& file) {
  if (endpoint_.Sftp) return SftpQuote({"rm " + SftpArg(file)}) == CURLE_OK;
  Path dir = file;
  std::string name = dir.Parts.back();
  dir.Parts.pop_back();
  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(dir).c_str());
  curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
  prequote_.push_back("*DELE " + name);
  size_t mark = Mark();
  if (Perform() != CURLE_OK) return false;
  const FtpExchange* x = trace_.LastExchange("DELE", mark);
  return x && x->Code / 100 == 2;
}

int CFTPWorker::RemoveFile(std::string_view remotePath) {
  if (!handle_) return 0;
  std::string shown(remotePath);
  for (char& c : shown)
    if (c == '\\') c = '/';
  Path target = Resolve(remotePath);
  uint32_t status = 0;
  if (target.Parts.empty() || !SafeName(remotePath)) {
    status = err::InvalidName;
  } else {
    Path dir = target;
    dir.Parts.pop_back();
    if (endpoint_.Sftp) {
      if (CURLcode rc = SftpQuote({"rm " + SftpArg(target)}); rc != CURLE_OK) {
        CInternetException e = LastError(rc);
        status = e.ErrorCode();
        SetLastInternetResponse(e.Message());
      }
      services_.Log.Printf("Remove=[%s] status=[0x%08X]\n", shown, status);
      return status == 0;
    }
    ResetOperation();
    curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(dir).c_str());
    curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
    prequote_.push_back("*DELE " + target.Parts.back());
    size_t mark = Mark();
    CURLcode rc = Perform();
    const FtpExchange* x = trace_.LastExchange("DELE", mark);
    if (rc != CURLE_OK) {
      CInternetException e = LastError(rc);
      status = e.ErrorCode();
      SetLastInternetResponse(e.Message());
    } else if (!x || x->Code / 100 != 2) {
      status = err::InternetExtendedError;
      SetLastInternetResponse(x ? x->Reply : std::string());
    }
  }
  services_.Log.Printf("Remove=[%s] status=[0x%08X]\n", shown, status);
  return status == 0;
}

void CFTPWorker::DownloadFile(std::string_view remotePath, bool ascii, std::string& bytes) {
  bytes.clear();
  if (!handle_) throw CInternetException(err::InternetIncorrectHandleState);
  Path target = Resolve(remotePath);
  if (target.Parts.empty() || !SafeName(remotePath)) throw CInternetException(err::InvalidName);
  CURLcode rc = Retrying("Download " + ServerPath(target), [&] {
    bytes.clear();
    ResetOperation();
    curl_easy_setopt(handle_, CURLOPT_URL, FileUrl(target).c_str());
    curl_easy_setopt(handle_, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &AppendBytes);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &bytes);
    showProgress_ = true;
    return Perform();
  });
  services_.Status.HideProgress();
  if (rc != CURLE_OK) {
    bytes.clear();
    throw LastError(rc);
  }
}

}  // namespace tx

namespace tx {

int CFTPWorker::ListCurrentDirectory(std::vector<std::string>& names) {
  names.clear();
  if (!handle_) return 0;
  std::string listing;
  // Unlike ListNames, nothing is made: a missing folder is a failure to report.
  CURLcode rc = Retrying("List directory", [&] {
    listing.clear();
    ResetOperation();
    curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(cwd_).c_str());
    curl_easy_setopt(handle_, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &AppendBytes);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &listing);
    return Perform();
  });
  if (rc != CURLE_OK) {
    CInternetException e = LastError(rc);
    SetLastInternetResponse(e.Message());
    ReportException(services_, e, "CFTPWorker::ListCurrentDirectory");
    return 0;
  }
  names = NamesOfListing(listing);
  return 1;
}

}  // namespace tx
