/*
 * Builds a complete local club website for end-to-end tests of the command-line program and reads
 * back what happens to it. The constructor places the site, games and setup paths in its TestEnv
 * and starts the servers the options choose. It then writes the collected setup fields with "setup
 * set" and stores the password with "setup password", so every later Run or Start uses a
 * configured setup file. AddGames generates sessions with a Python script and sets their file
 * times. The other methods report the files on the website, the commands the servers logged and
 * the stored upload history.
 */
#include "ClubSite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "documents/AppData.h"
#include "store/Archive.h"
#include "store/ArchiveStream.h"

namespace tx::test {

namespace fs = std::filesystem;

namespace {

// The source tree root given at compile time; templates and scripts are taken from it.
const fs::path kSource = TX_SOURCE_DIR;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The club's templates as a Windows-made website holds them: CR LF line ends.
void CopyTemplate(const std::string& name, const fs::path& dest) {
  // An unreadable template comes back empty and is reported as missing. Otherwise each '\n' gets a
  // '\r' before it, so "a\nb" becomes "a\r\nb".
  const std::string text = Slurp(kSource / "scripts" / "club-site" / name);
  if (text.empty()) throw std::runtime_error("missing template scripts/club-site/" + name);
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  fs::create_directories(dest.parent_path());
  std::ofstream(dest, std::ios::binary) << crlf;
}

// Wraps an argument in single quotes for the shell and writes each embedded quote as '\'' (close,
// escaped quote, reopen). So O'Neil becomes 'O'\''Neil'.
std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

ClubSite::ClubSite(ClubSiteOptions options) {
  site_ = env_.Dir("site");
  games_ = env_.Dir("games");
  setupFile_ = env_.Root() / "club.tsu";

  // A cut-off date far in the past lets every generated score file qualify.
  std::vector<std::string> fields{
      "ScoreFileDirectory=" + games_.string(),
      "PostFilesModifiedAfter=2000-01-01 00:00:00",
      "AutoFillHandRecords=1",
      "LinkPdfHandRecords=1",
      "LinkComputerHandRecords=1",
      "PassiveFtp=1",
  };
  // Without double-dummy analysis, a one-line PDF layout file is written and named in the setup.
  if (!options.doubleDummy) {
    const fs::path layout = env_.Root() / "pdf-layout.pbn";
    std::ofstream(layout) << "[DoubleDummy \"no\"]\n";
    fields.push_back("PdfLayout=" + layout.string());
  }
  // In this mode the HTTP server stands in for the service. Its host:port goes into FtpServer and
  // into TABULONIX_BRIDGEWEBS_HOST, which the ScopedEnv held in bridgeWebsHost_ keeps set for the
  // site's lifetime.
  if (options.bridgeWebs) {
    http_ = std::make_unique<HttpServer>(HttpServer::Options{.root = site_});
    bridgeWebsHost_.emplace("TABULONIX_BRIDGEWEBS_HOST", http_->HostPort());
    fields.push_back("FtpServer=" + http_->HostPort());
    fields.push_back(std::string("FtpUser=") + kClub);
  } else {
    std::string webRoot;  // the folder of the website below the FTP login folder
    // webDir_ is set only for vsftpd; the other kinds leave it empty, so ResultsDir is plain
    // "results".
    if (options.ftp == FtpKind::Vsftpd) {
      webRoot = "pub";
      webDir_ = "pub/";
    }
    const fs::path web = webRoot.empty() ? site_ : site_ / webRoot;
    // The templates are copied before any server starts, so AllowWrites, which changes the owner
    // of everything under the site, also covers them.
    CopyTemplate("template.htm", web / "results" / "template.htm");
    CopyTemplate("index-template.htm", web / "index-template.htm");
    http_ = std::make_unique<HttpServer>(HttpServer::Options{.root = site_});
    std::string ftpHost;
    if (options.ftp == FtpKind::Vsftpd) {
      vsftpd_ = std::make_unique<VsftpdServer>(
          VsftpdServer::Options{.root = site_, .uploadDir = webRoot, .password = kPassword});
      vsftpd_->AllowWrites();
      ftpHost = vsftpd_->HostPort();
      fields.push_back(std::string("FtpUser=") + VsftpdServer::kUser);
      fields.push_back("FtpDirectory=" + webRoot);
    } else if (options.ftp == FtpKind::Sftp) {
      sftp_ = std::make_unique<SftpServer>(
          SftpServer::Options{.root = site_, .user = "club", .password = kPassword, .faults = options.sftpFaults});
      ftpHost = sftp_->Url("");
      fields.push_back("FtpUser=club");
      // The fingerprint is stored under the server's host:port, so the first run finds the
      // server's key already trusted.
      if (options.trustHostKey) env_.Profile.WriteString("Trusted Host Keys", sftp_->HostPort(), sftp_->Fingerprint());
    } else {
      FtpFaults faults = options.faults;
      // A nonzero ftpDelayMs replaces whatever delay the faults carried.
      if (options.ftpDelayMs) faults.delayMs = options.ftpDelayMs;
      ftp_ = std::make_unique<FtpServer>(
          FtpServer::Options{.root = site_, .user = "club", .password = kPassword, .faults = faults});
      ftpHost = ftp_->HostPort();
      fields.push_back("FtpUser=club");
    }
    // WebsiteUrl points at the HTTP server, with "/pub" added for vsftpd, so page links match
    // where the files land.
    fields.insert(fields.end(),
                  {
                      "WebsiteUrl=" + http_->Url(webRoot.empty() ? "" : "/" + webRoot),
                      "WebsiteScoreFileDirectory=results",
                      "ScoreFileTemplateFilename=template.htm",
                      "IndexTemplateFilename=index-template.htm",
                      "IndexFilename=index.htm",
                      "DaysToIndex=3650",
                      "FtpServer=" + ftpHost,
                      std::string("UploadToSubdirectories=") + (options.uploadToSubdirectories ? "1" : "0"),
                  });
  }
  // The caller's fields are appended after the site's own and sent in the same single "setup set"
  // call.
  fields.insert(fields.end(), options.setup.begin(), options.setup.end());
  SetSetup(fields);
  // The password goes in on standard input with a newline, as typed. A failure fails the test, but
  // the constructor still finishes.
  CliResult pw = Run({"setup", "password"}, {.Stdin = std::string(kPassword) + "\n"});
  if (pw.Status != 0) ADD_FAILURE() << "setup password failed: " << pw.Err;
}

ClubSite::~ClubSite() = default;

FtpServer& ClubSite::Ftp() {
  // Each accessor throws logic_error rather than dereference a server the options did not start.
  if (!ftp_) throw std::logic_error("this club site has no pyftpdlib server");
  return *ftp_;
}

SftpServer& ClubSite::Sftp() {
  if (!sftp_) throw std::logic_error("this club site has no SFTP server");
  return *sftp_;
}

VsftpdServer& ClubSite::Vsftpd() {
  if (!vsftpd_) throw std::logic_error("this club site has no vsftpd server");
  return *vsftpd_;
}

std::vector<fs::path> ClubSite::AddGames(const std::string& first, const std::string& last,
                                         std::vector<std::string> extraArgs) {
  // The files present before the run are remembered, so only new files are returned and have their
  // times set.
  std::set<fs::path> before;
  for (const auto& e : fs::directory_iterator(games_)) before.insert(e.path());
  // The default arguments apply only when the caller passes none; any caller argument replaces
  // both.
  if (extraArgs.empty()) extraArgs = {"--two-sections", "0"};
  std::string cmd = "/usr/bin/python3 " + Quote((kSource / "scripts" / "make-sample-games").string()) + " " +
                    Quote(games_.string()) + " " + Quote(first) + " " + Quote(last) + " 7";
  for (const std::string& a : extraArgs) cmd += " " + Quote(a);
  // The script's output is discarded; only its exit status decides failure.
  cmd += " >/dev/null";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("make-sample-games failed: " + cmd);

  std::vector<fs::path> made;
  std::vector<fs::path> scoreFiles;
  for (const auto& e : fs::directory_iterator(games_))
    if (!before.count(e.path())) made.push_back(e.path());
  std::sort(made.begin(), made.end());
  for (const fs::path& p : made)
    if (p.extension() == ".txt") scoreFiles.push_back(p);
  // Names begin with YYMMDD, so name order is date order; the latest session is the newest file.
  int ago = int(made.size()) + 60;
  // Times count down one second per file from size+60 seconds ago. With five new files the first
  // is 65 s old and the last 61 s, so time order follows name order.
  for (const fs::path& p : made) Touch(p, ago--);
  return scoreFiles;
}

void ClubSite::Touch(const fs::path& file, int secondsAgo) {
  // The access and modification times are both set to the same moment.
  const time_t when = std::time(nullptr) - secondsAgo;
  struct utimbuf times {
    when, when
  };
  if (utime(file.c_str(), &times) != 0) throw std::runtime_error("cannot touch " + file.string());
}

// Starts the process and waits; the CliProcess is destroyed when the returned pointer goes.
CliResult ClubSite::Run(const std::vector<std::string>& args, CliOptions options) const {
  return Start(args, std::move(options))->Wait();
}

std::unique_ptr<CliProcess> ClubSite::Start(const std::vector<std::string>& args, CliOptions options) const {
  // The --setup option and the site's file come before the caller's arguments.
  std::vector<std::string> all{"--setup", setupFile_.string()};
  all.insert(all.end(), args.begin(), args.end());
  // When no working folder is given, the program runs in the games folder.
  if (options.WorkDir.empty()) options.WorkDir = games_;
  return std::make_unique<CliProcess>(all, options);
}

void ClubSite::SetSetup(const std::vector<std::string>& fields) const {
  std::vector<std::string> args{"setup", "set"};
  args.insert(args.end(), fields.begin(), fields.end());
  CliResult r = Run(args);
  if (r.Status != 0) ADD_FAILURE() << "setup set failed (" << r.Status << "): " << r.Err;
}

// Walks the whole site, so templates and part files are included.
std::vector<std::string> ClubSite::SiteFiles() const {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(site_))
    if (e.is_regular_file()) files.push_back(e.path().lexically_relative(site_).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> ClubSite::PartFiles() const {
  std::vector<std::string> parts;
  for (const std::string& f : SiteFiles())
    if (f.find(".tabulonix-part") != std::string::npos) parts.push_back(f);
  return parts;
}

std::vector<std::string> ClubSite::ResultFiles() const {
  std::vector<std::string> files;
  const fs::path dir = site_ / ResultsDir();
  // Only template.htm directly in ResultsDir is left out; a template in a subfolder has a longer
  // relative path and stays.
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::string rel = e.path().lexically_relative(dir).generic_string();
    if (rel != "template.htm") files.push_back(rel);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ClubSite::ReadSiteFile(const std::string& relative) const { return Slurp(site_ / relative); }

// The server kinds log in different ways, and all three come back as command lines without
// connection markers. Commands already drops them for the FTP server; for SFTP and vsftpd they are
// filtered here.
std::vector<std::string> ClubSite::FtpCommands() const {
  if (ftp_) return ftp_->Commands();
  if (sftp_) {
    std::vector<std::string> commands;
    for (std::string& line : sftp_->CommandLog())
      if (line != "CONNECT" && line != "DISCONNECT") commands.push_back(std::move(line));
    return commands;
  }
  std::vector<std::string> commands;
  // With no FTP-style server at all, the list is empty.
  if (vsftpd_)
    for (std::string& line : vsftpd_->CommandLog())
      if (line != "CONNECT") commands.push_back(std::move(line));
  return commands;
}

CColScoreFile ClubSite::History() const {
  CColScoreFile history;
  uint32_t error = 0;
  // A missing path or file gives an empty history rather than a failure, and the error code is not
  // consulted.
  const fs::path path = GetAppDataPath(false, error);
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return history;
  try {
    CFileStream file(path, CFileStream::Mode::Read);
    CArchive ar(file, CArchive::Mode::Load);
    // The first 32-bit value is the record version, and the archive must have it before the
    // records are read.
    ar.SetRecordVersion(int(ar.ReadU32()));
    history.Serialize(ar);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "cannot read " << path << ": " << e.what();
  } catch (...) {
    ADD_FAILURE() << "cannot read " << path;
  }
  return history;
}

std::vector<std::string> ClubSite::HistoryPages() const {
  CColScoreFile history = History();
  std::vector<std::string> pages;
  // The page names are listed in stored order.
  for (size_t i = 0; i < history.GetCount(); ++i) pages.push_back(history.GetAt(i).WebPageName);
  return pages;
}

}  // namespace tx::test
