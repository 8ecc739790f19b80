// Posting over SFTP against a real SSH server (asyncssh): the same website as over FTP, the
// safe replacement without a rename over a live file, the host key trusted like a certificate
// (asked before anything is sent, remembered, a changed key refused), and the server's faults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ClubSite.h"

using namespace tx::test;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

namespace {

constexpr const char* kFirst = "2026-11-30";
constexpr const char* kLast = "2026-12-02";
const std::vector<std::string> kSftpPages{"20261130ena.htm", "20261201enlma.htm", "20261202a750a.htm"};

std::string Base(const std::string& page) { return page.substr(0, page.rfind('.')); }

long IndexOf(const std::vector<std::string>& lines, const std::string& text) {
  auto it = std::find(lines.begin(), lines.end(), text);
  return it == lines.end() ? -1 : long(it - lines.begin());
}

long LastIndexOf(const std::vector<std::string>& lines, const std::string& text) {
  auto it = std::find(lines.rbegin(), lines.rend(), text);
  return it == lines.rend() ? -1 : long(lines.rend() - it) - 1;
}

bool HasPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

}  // namespace

TEST(Sftp, ThreeFilesIntoYearAndMonthFoldersThenIndex) {
  ClubSite site({.ftp = FtpKind::Sftp, .uploadToSubdirectories = true});
  site.AddGames(kFirst, kLast);
  CliResult r = site.Run({"post"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Post Games succeeded: 3 score files. Indexing succeeded."));

  const std::vector<std::string> folders{"2026/11/", "2026/12/", "2026/12/"};
  std::vector<std::string> expected;
  for (size_t i = 0; i < kSftpPages.size(); ++i) {
    const std::string base = folders[i] + Base(kSftpPages[i]);
    expected.insert(expected.end(), {base + ".htm", base + ".pdf", base + ".pbn"});
  }
  EXPECT_THAT(site.ResultFiles(), IsSupersetOf(expected));
  EXPECT_TRUE(site.PartFiles().empty());
  for (size_t i = 0; i < kSftpPages.size(); ++i)
    EXPECT_THAT(site.ReadWebFile("index.htm"), HasSubstr(folders[i] + kSftpPages[i]));

  // What the server saw: the folders made, each file stored under a temporary name and renamed.
  const std::vector<std::string> log = site.FtpCommands();
  EXPECT_THAT(log, IsSupersetOf({"AUTH club", "PASSWORD club ok", "MKDIR /results/2026", "MKDIR /results/2026/11",
                                 "MKDIR /results/2026/12"}));
  const std::string page = "/results/2026/12/" + kSftpPages[1];
  const long stored = IndexOf(log, "OPEN-WRITE " + page + ".tabulonix-part");
  const long renamed = IndexOf(log, "RENAME " + page + ".tabulonix-part " + page);
  EXPECT_GE(stored, 0);
  EXPECT_GT(renamed, stored);
  EXPECT_FALSE(HasPrefix(log, "REMOVE "));
  EXPECT_THAT(site.LogText(), HasSubstr("Verified upload=[/results/2026/12/" + kSftpPages[1]));

  // Index Website walks the server's tree over SFTP and publishes the index again.
  std::filesystem::remove(site.Site() / "index.htm");
  CliResult index = site.Run({"index-website"});
  EXPECT_EQ(index.Status, 0) << index.Err;
  CliResult publish = site.Run({"publish-index"});
  EXPECT_EQ(publish.Status, 0) << publish.Err;
  for (size_t i = 0; i < kSftpPages.size(); ++i)
    EXPECT_THAT(site.ReadWebFile("index.htm"), HasSubstr(folders[i] + kSftpPages[i]));
}

// A repost replaces each live file only once its replacement is stored: the live page is moved
// aside (never removed) before the new one takes its name, and the old copy goes afterwards.
TEST(Sftp, RepostNeverRemovesTheLivePageBeforeItsReplacementIsStored) {
  ClubSite site({.ftp = FtpKind::Sftp});
  const auto games = site.AddGames("2026-12-01", "2026-12-01");
  ASSERT_EQ(site.Run({"post"}).Status, 0);
  const std::string page = "/results/" + kSftpPages[1];

  site.Sftp().ClearLog();
  CliResult again = site.Run({"--post-anyway=yes", "post", games[0].string()});
  ASSERT_EQ(again.Status, 0) << again.Err;
  const std::vector<std::string> log = site.FtpCommands();
  const long stored = IndexOf(log, "OPEN-WRITE " + page + ".tabulonix-part");
  const long aside = IndexOf(log, "RENAME " + page + " " + page + ".tabulonix-old");
  // The plain rename is tried first and refused: the server will not rename over a file.
  const long in = LastIndexOf(log, "RENAME " + page + ".tabulonix-part " + page);
  const long removed = IndexOf(log, "REMOVE " + page + ".tabulonix-old");
  ASSERT_GE(stored, 0);
  EXPECT_GT(aside, stored);
  EXPECT_GT(in, aside);
  EXPECT_GT(removed, in);
  EXPECT_EQ(IndexOf(log, "REMOVE " + page), -1);
  EXPECT_FALSE(site.ReadSiteFile("results/" + kSftpPages[1]).empty());
  EXPECT_TRUE(site.PartFiles().empty());
  for (const std::string& f : site.ResultFiles()) EXPECT_THAT(f, Not(HasSubstr("tabulonix-old")));
  EXPECT_EQ(site.History().GetCount(), 1u);
}

// The host key is asked about before anything is sent; a No (or no terminal) sends nothing, not
// even the user name; a Yes is remembered for host:port; a server that comes back with another
// key is refused with a warning that it has CHANGED and asked about again.
TEST(Sftp, HostKeyTrustedLikeACertificate) {
  ClubSite site({.ftp = FtpKind::Sftp, .trustHostKey = false});
  SftpServer& srv = site.Sftp();
  const std::string key = srv.Fingerprint();
  ASSERT_EQ(key.rfind("SHA256:", 0), 0u) << key;
  std::string other = key;
  other.back() = other.back() == 'A' ? 'B' : 'A';

  struct Case {
    const char* name;
    std::vector<std::string> options;
    CliOptions cli;
    const char* answer;
  } refused[] = {
      {"no terminal", {}, {}, "(answered No; --trust-host-key=FINGERPRINT accepts it)"},
      {"wrong fingerprint", {"--trust-host-key=" + other}, {}, "(answered No: --trust-host-key names another"},
      {"terminal, no answer", {"--interactive"}, {.Stdin = ""}, "Yes/[No]?"},
      {"terminal, no", {"--interactive"}, {.Stdin = "no\n"}, "Yes/[No]?"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    srv.ClearLog();
    std::vector<std::string> args = c.options;
    args.push_back("index-website");
    CliResult r = site.Run(args, c.cli);
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_THAT(r.Err, HasSubstr("Host key type: " + srv.KeyType()));
    EXPECT_THAT(r.Err, HasSubstr("Fingerprint: " + key));
    EXPECT_THAT(r.Err, HasSubstr(c.answer));
    EXPECT_THAT(r.Err, HasSubstr("before the user name and password were sent"));
    // No login was tried, so none failed.
    EXPECT_THAT(r.Err, Not(HasSubstr("Login was unsuccessful")));
    EXPECT_THAT(r.Err, HasSubstr("FTP: Connection closed: the server's identity was not trusted"));
    EXPECT_GE(srv.Count("CONNECT"), 1);
    EXPECT_EQ(srv.Count("AUTH"), 0);
    EXPECT_EQ(srv.Count("PASSWORD"), 0);
  }

  // Yes on a terminal: remembered, so the next run asks nothing.
  srv.ClearLog();
  CliResult yes = site.Run({"--interactive", "index-website"}, {.Stdin = "yes\n"});
  EXPECT_EQ(yes.Status, 0) << yes.Err;
  EXPECT_EQ(srv.Count("AUTH club"), 1);
  EXPECT_THAT(site.LogText(), HasSubstr("fingerprint=[" + key + "] trusted"));
  CliResult later = site.Run({"index-website"});
  EXPECT_EQ(later.Status, 0) << later.Err;
  EXPECT_THAT(later.Err, Not(HasSubstr("Fingerprint:")));

  // The same server with a new key: refused with a warning, nothing sent; then the right
  // fingerprint on the command line trusts it.
  srv.Restart();
  ASSERT_NE(srv.Fingerprint(), key);
  srv.ClearLog();
  CliResult changed = site.Run({"index-website"});
  EXPECT_EQ(changed.Status, 1);
  EXPECT_THAT(changed.Err, HasSubstr("warning: the host key of "));
  EXPECT_THAT(changed.Err, HasSubstr("has CHANGED"));
  EXPECT_THAT(changed.Err, Not(HasSubstr("WARNING:")));  // one prefix, the terminal's
  EXPECT_THAT(changed.Err, HasSubstr("Fingerprint trusted before: " + key));
  EXPECT_THAT(changed.Err, HasSubstr("Fingerprint: " + srv.Fingerprint()));
  EXPECT_EQ(srv.Count("AUTH"), 0);
  CliResult wrong = site.Run({"--trust-host-key=" + key, "index-website"});
  EXPECT_EQ(wrong.Status, 1);
  EXPECT_EQ(srv.Count("AUTH"), 0);
  CliResult right = site.Run({"--trust-host-key=" + srv.Fingerprint(), "index-website"});
  EXPECT_EQ(right.Status, 0) << right.Err;
  EXPECT_EQ(site.Run({"index-website"}).Status, 0);

  EXPECT_EQ(site.Run({"--trust-host-key=xyz", "index-website"}).Status, 64);
}

// A posting of three files that no key was trusted for stops at the first login: one question,
// nothing sent, nothing recorded.
TEST(Sftp, RefusedHostKeyStopsThePostingOnce) {
  ClubSite site({.ftp = FtpKind::Sftp, .trustHostKey = false});
  site.AddGames(kFirst, kLast);
  site.Sftp().ClearLog();
  CliResult r = site.Run({"post"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(site.Sftp().Count("AUTH"), 0);
  EXPECT_EQ(site.Sftp().Count("CONNECT"), 1);
  EXPECT_THAT(site.LogText(), HasSubstr("Posting stopped: the server's identity was not trusted"));
  EXPECT_EQ(site.History().GetCount(), 0u);
  EXPECT_TRUE(site.ResultFiles().empty());
}

TEST(Sftp, ServerFaults) {
  {
    SCOPED_TRACE("refused write");
    ClubSite site({.ftp = FtpKind::Sftp, .sftpFaults = {.refuse = {"OPEN-WRITE " + kSftpPages[1] + "*"}}});
    site.AddGames(kFirst, kLast);
    CliResult r = site.Run({"post"});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_THAT(r.Err, HasSubstr("Post Games: 2 out of 3 score files succeeded (1 failed). Indexing succeeded."));
    EXPECT_THAT(site.HistoryPages(), testing::UnorderedElementsAre(kSftpPages[0], kSftpPages[2]));
    EXPECT_THAT(site.ResultFiles(), Not(Contains(kSftpPages[1])));
  }
  {
    SCOPED_TRACE("connection dropped in the middle of an upload");
    ClubSite site({.ftp = FtpKind::Sftp, .sftpFaults = {.dropOnce = {{"OPEN-WRITE *.htm.*", 300}}}});
    site.AddGames("2026-12-01", "2026-12-01");
    CliResult r = site.Run({"post"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(site.Sftp().Count("DROP"), 1);
    EXPECT_THAT(site.LogText(), HasSubstr("Retry=[Upload /results/" + kSftpPages[1]));
    EXPECT_GT(site.ReadSiteFile("results/" + kSftpPages[1]).size(), 300u);
    EXPECT_TRUE(site.PartFiles().empty());
  }
  {
    SCOPED_TRACE("wrong password");
    ClubSite site({.ftp = FtpKind::Sftp});
    site.AddGames(kFirst, kLast);
    ASSERT_EQ(site.Run({"setup", "password"}, {.Stdin = "wrong\n"}).Status, 0);
    site.Sftp().ClearLog();
    CliResult r = site.Run({"post"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_THAT(r.Err, HasSubstr("refused the login of user club"));
    EXPECT_EQ(site.Sftp().Count("CONNECT"), 1);
    EXPECT_THAT(site.LogText(), HasSubstr("Posting stopped: the FTP server refused the login"));
    EXPECT_EQ(site.History().GetCount(), 0u);
  }
}

// The preview reads the server over SFTP but writes nothing to it.
TEST(Sftp, PreviewWritesNothing) {
  ClubSite site({.ftp = FtpKind::Sftp});
  site.AddGames(kFirst, kLast);
  site.Sftp().ClearLog();
  CliResult r = site.Run({"post", "--dry-run"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Preview, nothing posted"));
  EXPECT_TRUE(site.ResultFiles().empty());
  for (const char* write : {"OPEN-WRITE", "RENAME", "POSIX-RENAME", "REMOVE", "MKDIR", "RMDIR"})
    EXPECT_EQ(site.Sftp().Count(write), 0) << write;
  EXPECT_GE(site.Sftp().Count("LIST"), 1);
  EXPECT_EQ(site.History().GetCount(), 0u);
}
