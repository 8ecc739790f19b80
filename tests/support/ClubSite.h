#pragma once
// A whole club website on this computer, for end-to-end tests of tabulonix-cli: the club's
// templates served over HTTP, an FTP server (pyftpdlib, or vsftpd) over the same folder, a
// games folder with generated text score files and PBN hand records, and a setup document
// written for that site by "tabulonix-cli setup". The test's folders (TestEnv) hold the
// program's settings, logfile and upload history.
//
//   tx::test::ClubSite site;
//   auto files = site.AddGames("2026-11-30", "2026-12-02");   // one session a day
//   CliResult r = site.Run({"post"});
//   EXPECT_EQ(r.Status, 0) << r.Err;
//   EXPECT_THAT(site.SiteFiles(), Contains("results/2026/12/261201A.htm"));
//   EXPECT_EQ(site.History().GetCount(), 3u);
//
// In BridgeWebs mode there is no FTP server: the HTTP server stands in for the service, and
// TABULONIX_BRIDGEWEBS_HOST names it for as long as the site lives.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Cli.h"
#include "Servers.h"
#include "TestEnv.h"
#include "records/UploadHistory.h"

namespace tx::test {

enum class FtpKind { Pyftpdlib, Vsftpd, Sftp };

struct ClubSiteOptions {
  bool bridgeWebs = false;
  FtpKind ftp = FtpKind::Pyftpdlib;  // vsftpd needs root (VsftpdServer::Unavailable)
  FtpFaults faults{};                // pyftpdlib only
  SftpFaults sftpFaults{};           // sftp only
  // sftp: the server's host key is trusted in the profile before the first run.
  bool trustHostKey = true;
  int ftpDelayMs = 0;  // pyftpdlib: before every reply
  bool uploadToSubdirectories = false;
  // The converter's double-dummy analysis in the hand record PDF takes seconds a session, so
  // the site's PDF layout leaves it out unless a test looks at it.
  bool doubleDummy = false;
  // More setup fields, applied after the site's own (NAME=VALUE as "setup set" takes them).
  std::vector<std::string> setup{};
};

class ClubSite {
 public:
  static constexpr const char* kPassword = "harbour";
  static constexpr const char* kClub = "HarbourBC";  // the club name in BridgeWebs mode

  explicit ClubSite(ClubSiteOptions options = {});
  ~ClubSite();
  ClubSite(const ClubSite&) = delete;
  ClubSite& operator=(const ClubSite&) = delete;

  TestEnv& Env() { return env_; }
  // The website's folder: served as "/" by the FTP server (pyftpdlib) and the HTTP server.
  const std::filesystem::path& Site() const { return site_; }
  // The website's own folder below Site() ("" ; "pub/" on vsftpd, whose login folder is
  // read-only), and the one that holds the results pages.
  std::string WebDir() const { return webDir_; }
  std::string ResultsDir() const { return webDir_ + "results"; }
  const std::filesystem::path& Games() const { return games_; }
  const std::filesystem::path& SetupFile() const { return setupFile_; }
  FtpServer& Ftp();  // pyftpdlib; fails the test when the site has none
  VsftpdServer& Vsftpd();
  SftpServer& Sftp();
  HttpServer& Http() { return *http_; }

  // Runs make-sample-games into Games() for the sessions between two dates (YYYY-MM-DD; by
  // default one session a day, one section, with hand records) and returns the new score files
  // in date order. Their modification times are then set to the last few minutes, in date
  // order, so they count as just scored: new, and not old enough to ask about.
  std::vector<std::filesystem::path> AddGames(const std::string& first, const std::string& last,
                                              std::vector<std::string> extraArgs = {});
  // Sets a file's modification time to now minus the given seconds.
  static void Touch(const std::filesystem::path& file, int secondsAgo = 0);

  // tabulonix-cli --setup SETUP ARGS, run in Games() unless the options say otherwise.
  CliResult Run(const std::vector<std::string>& args, CliOptions options = {}) const;
  std::unique_ptr<CliProcess> Start(const std::vector<std::string>& args, CliOptions options = {}) const;
  // "setup set" with the fields given; fails the test when the program refuses them.
  void SetSetup(const std::vector<std::string>& fields) const;

  // Every file below Site(), as relative paths with '/' separators, sorted.
  std::vector<std::string> SiteFiles() const;
  // Temporary upload copies left on the website (".tabulonix-part"), as SiteFiles gives them.
  std::vector<std::string> PartFiles() const;
  // Those below ResultsDir(), relative to it, without the template.
  std::vector<std::string> ResultFiles() const;
  std::string ReadSiteFile(const std::string& relative) const;
  // A file of the website, relative to WebDir().
  std::string ReadWebFile(const std::string& relative) const { return ReadSiteFile(webDir_ + relative); }
  // The FTP commands received, without connection lines ("PASS ****" masked).
  std::vector<std::string> FtpCommands() const;
  // The logfile's lines (see TestEnv::LogLines) and its whole text.
  std::vector<std::string> LogLines() const { return env_.LogLines(); }
  std::string LogText() const { return env_.LogText(); }
  // The upload history as stored in "ProgramData.bin"; empty when there is none yet.
  CColScoreFile History() const;
  // The history's records' WebPageName values, in stored order.
  std::vector<std::string> HistoryPages() const;

 private:
  TestEnv env_;
  std::filesystem::path site_, games_, setupFile_;
  std::string webDir_;
  std::optional<ScopedEnv> bridgeWebsHost_;
  std::unique_ptr<FtpServer> ftp_;
  std::unique_ptr<VsftpdServer> vsftpd_;
  std::unique_ptr<SftpServer> sftp_;
  std::unique_ptr<HttpServer> http_;
};

}  // namespace tx::test
