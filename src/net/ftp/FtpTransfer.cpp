// Upload, removal and download of single files over the worker's connection.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "log/Logfile.h"
#include "net/ftp/FTPWorker.h"
#include "platform/FileUtil.h"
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

// Aborts an upload within a tick of a cancel (read off the user-interface thread).
int OnUploadTick(void* status, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<CStatusChannel*>(status)->IsNotCanceled(false) ? 0 : 1;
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

  std::FILE* file = std::fopen(localPath.c_str(), "rb");
  if (!file) {
    ReportSystemError(services_, ErrorFromErrno(errno), PutFileOperation);
    return 0;
  }
  uint64_t size = 0;
  if (uint32_t rc = GetFileSize(localPath, size)) {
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
  if (std::find(swept_.begin(), swept_.end(), dirKey) == swept_.end()) {
    // Once per folder, listed or not: some servers refuse to list an empty folder.
    std::vector<std::string> names;
    swept_.push_back(dirKey);
    const std::string ownMark = "." + runMark_ + std::string(kPartSuffix);
    if (ListNames(dir, names))
      for (const std::string& n : names)
        if (IsPartName(n) && !n.ends_with(ownMark) && SafeName(n)) others.push_back(n);
  }

  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR));
  if (rename) {
    postquote_.push_back("*RNFR " + temp);
    postquote_.push_back("*RNTO " + name);
  }
  curl_easy_setopt(handle_, CURLOPT_URL, FileUrl(tempPath).c_str());
  curl_easy_setopt(handle_, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle_, CURLOPT_READFUNCTION, &ReadLocal);
  curl_easy_setopt(handle_, CURLOPT_READDATA, file);
  curl_easy_setopt(handle_, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
  curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &OnUploadTick);
  curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, &services_.Status);
  curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
  size_t mark = Mark();
  CURLcode rc = Perform();
  bool readFailed = std::ferror(file) != 0;
  std::fclose(file);

  curl_off_t sent = 0;
  curl_easy_getinfo(handle_, CURLINFO_SIZE_UPLOAD_T, &sent);
  if (rc == CURLE_OK && uint64_t(sent) == size) {
    if (!rename) {
      staged_.push_back({dir, temp, name});
      SweepLeftovers(dir, temp, others);
      return 1;
    }
    if (Accepted(trace_.LastExchange("RNTO", mark))) {
      SweepLeftovers(dir, name, others);
      return 1;
    }
    std::vector<std::pair<std::string, std::string>> pair{{temp, name}};
    const FtpExchange* from = trace_.LastExchange("RNFR", mark);
    // The rename over the old file was refused: the old one goes right before a second try.
    if (from && from->Code == 350) RenameOver(dir, pair, true);
    if (pair.empty()) {
      SweepLeftovers(dir, name, others);
      return 1;
    }
    DeleteQuietly(tempPath);
    SetLastInternetResponse(trace_.LastReply());
    ReportSystemError(services_, err::InternetExtendedError, PutFileOperation);
    return 0;
  }

  const bool canceled = rc == CURLE_ABORTED_BY_CALLBACK && !services_.Status.IsNotCanceled(false);
  CInternetException e = rc == CURLE_OK ? CInternetException(err::InternetConnectionAborted) : LastError(rc);
  uint32_t code = readFailed ? err::ReadFault : e.ErrorCode();
  // A cut-short upload never reached its real name; its temporary copy goes.
  if (trace_.LastExchange("STOR", mark)) DeleteQuietly(tempPath);
  if (canceled) {
    services_.Log.Printf("Upload canceled=[%s]\n", ServerPath(target));
    return 0;
  }
  SetLastInternetResponse(e.Message());
  ReportSystemError(services_, code, PutFileOperation);
  return 0;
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
  std::string listing;
  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(dir).c_str());
  curl_easy_setopt(handle_, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR));
  curl_easy_setopt(handle_, CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &AppendBytes);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &listing);
  if (Perform() != CURLE_OK) return false;
  names = NamesOfListing(listing);
  return true;
}

void CFTPWorker::RenameOver(const Path& dir, std::vector<std::pair<std::string, std::string>>& pairs,
                            bool deleteFirst) {
  // Pairs whose rename the server took up (RNFR 350) but would not finish over the old file;
  // only those get the old file deleted, so a server that renames nothing loses nothing.
  std::vector<std::pair<std::string, std::string>> retry;
  if (deleteFirst) retry.swap(pairs);
  std::vector<std::pair<std::string, std::string>> failed;
  for (int attempt = deleteFirst ? 1 : 0; attempt < 2; ++attempt) {
    std::vector<std::pair<std::string, std::string>>& round = attempt == 0 ? pairs : retry;
    if (round.empty()) continue;
    ResetOperation();
    curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(dir).c_str());
    curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
    for (const auto& [temp, name] : round) {
      // The second round is for servers that refuse to rename over an existing file: the old
      // one goes right before the rename, one round trip earlier.
      if (attempt == 1) prequote_.push_back("*DELE " + name);
      prequote_.push_back("*RNFR " + temp);
      prequote_.push_back("*RNTO " + name);
    }
    size_t mark = Mark();
    CURLcode rc = Perform();
    // Each RNFR and RNTO answer, in the order sent.
    std::vector<const FtpExchange*> from, to;
    const auto& all = trace_.Exchanges();
    for (size_t i = mark; i < all.size(); ++i) {
      if (all[i].Command.rfind("RNFR ", 0) == 0) from.push_back(&all[i]);
      if (all[i].Command.rfind("RNTO ", 0) == 0) to.push_back(&all[i]);
    }
    for (size_t i = 0; i < round.size(); ++i) {
      if (rc == CURLE_OK && i < to.size() && Accepted(to[i])) continue;
      const bool begun = rc == CURLE_OK && i < from.size() && from[i]->Code == 350;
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
        SetLastInternetResponse(trace_.LastReply());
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
    DeleteQuietly(p);
  }
}

int CFTPWorker::RemoveFolder(std::string_view remotePath) {
  if (!handle_ || !SafeName(remotePath)) return 0;
  Path dir = Resolve(remotePath);
  if (dir.Parts.empty()) return 0;
  std::string shown = ServerPath(dir);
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

bool CFTPWorker::DeleteQuietly(const Path& file) {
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
  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_URL, FileUrl(target).c_str());
  curl_easy_setopt(handle_, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &AppendBytes);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &bytes);
  CURLcode rc = Perform();
  if (rc != CURLE_OK) {
    bytes.clear();
    throw LastError(rc);
  }
}

}  // namespace tx
