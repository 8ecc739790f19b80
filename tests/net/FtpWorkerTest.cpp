/*
 * Checks CFTPWorker against a local FTP server: logging in with and without a start folder, login
 * failures, uploads that go to a ".tabulonix-part" file and are then renamed over the target,
 * making missing folder levels, a breadth-first walk, staging and committing several files,
 * injected server faults, cancelling, removing and downloading files, and parsing the server
 * setting. The fixture's Settings points the worker at the test server with a password encrypted
 * under the machine scheme, Local writes a source file under the test root, and Remote reads what
 * arrived on the server. Verbs picks chosen commands out of the server's command log so that a
 * test can assert the exact FTP sequence.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Servers.h"
#include "TestEnv.h"
#include "net/ftp/FTPWorker.h"
#include "net/ftp/FtpSettings.h"
#include "store/Password.h"

namespace fs = std::filesystem;
using namespace tx;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;
using tx::test::FtpServer;
using tx::test::TestEnv;

namespace {

// Temporary upload files in a server folder (not below it).
std::vector<std::string> PartFiles(const fs::path& dir) {
  // Looks only at the folder's direct entries whose names end with the temporary upload suffix.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().ends_with(".tabulonix-part")) names.push_back(e.path().filename().string());
  return names;
}

// The encryption error code is not returned; a failed Encrypt shows only as a failed expectation,
// and the block may then be empty.
std::vector<uint8_t> Protected(const std::string& password) {
  std::vector<uint8_t> block;
  uint32_t error = 0;
  EXPECT_TRUE(Encrypt(password, MachinePasswordSchemeId, block, error));
  return block;
}

// Commands after the login, without the connection lines and the session's housekeeping.
std::vector<std::string> Verbs(const std::vector<std::string>& log, std::vector<std::string> keep) {
  // Matching the verb plus a blank keeps one verb from matching a longer one; the output keeps the
  // log's order, not the order of `keep`.
  std::vector<std::string> out;
  for (const auto& line : log)
    for (const auto& k : keep)
      if (line.rfind(k + " ", 0) == 0) out.push_back(line);
  return out;
}

class FtpWorkerTest : public testing::Test {
 protected:
  TestEnv env;
  FtpServer ftp;

  // Passive mode and no start folder unless a test asks otherwise.
  FtpSettings Settings(std::string directory = {}, bool passive = true) {
    FtpSettings s;
    s.FtpServer = ftp.HostPort();
    s.FtpUser = "club";
    s.FtpDirectory = std::move(directory);
    s.PassiveFtp = passive;
    s.FtpPasswordScheme = MachinePasswordSchemeId;
    s.FtpPassword = Protected("secret");
    return s;
  }
  fs::path Local(const std::string& name, const std::string& bytes) { return env.WriteFile("local/" + name, bytes); }
  std::string Remote(const std::string& rel) { return TestEnv::ReadFile(ftp.Root() / rel); }
};

// The first worker lives in its own block, so its session ends before the second one starts.
// Without a folder no CWD is sent; with "site" and active mode, the current directory becomes
// "/site" and no message box is shown.
TEST_F(FtpWorkerTest, LoginWithAndWithoutDirectory) {
  {
    CFTPWorker w(env.Svc, Settings());
    EXPECT_EQ(w.Login(), 1);
    EXPECT_TRUE(w.IsConnected());
    EXPECT_THAT(env.Sink.TextsFor(StatusCode::StatusLine),
                Contains("Opening FTP connection: host=" + ftp.HostPort() + " user=club mode=passive"));
    EXPECT_THAT(ftp.Commands(), Not(Contains(testing::StartsWith("CWD"))));
  }
  fs::create_directories(ftp.Root() / "site");
  CFTPWorker w(env.Svc, Settings("site", false));
  EXPECT_EQ(w.Login(), 1);
  EXPECT_EQ(w.CurrentDirectory(), "/site");
  EXPECT_THAT(env.Sink.TextsFor(StatusCode::StatusLine),
              AllOf(Contains(HasSubstr("mode=non-passive")), Contains("Changing to directory: site")));
  EXPECT_THAT(env.Sink.TextsFor(StatusCode::Network), Contains("Connected to server"));
  EXPECT_EQ(env.Ui.BoxCount(), 0u);
}

// An empty user fails before any connection with the status "Setup required: FTP". A wrong
// password fails with one box quoting the 530 reply, a status line and a logged Operation line. A
// refused port adds a second box.
TEST_F(FtpWorkerTest, LoginFailures) {
  FtpSettings s = Settings();
  s.FtpUser.clear();
  EXPECT_EQ(CFTPWorker(env.Svc, s).Login(), 0);
  EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine), "Setup required: FTP");

  s = Settings();
  s.FtpPassword = Protected("wrong");
  CFTPWorker w(env.Svc, s);
  EXPECT_EQ(w.Login(), 0);
  EXPECT_FALSE(w.IsConnected());
  ASSERT_EQ(env.Ui.BoxCount(), 1u);
  EXPECT_THAT(env.Ui.LastBox().Text, HasSubstr("530"));
  EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine),
            "FTP: Login was unsuccessful: host=" + ftp.HostPort() + " user=club");
  EXPECT_THAT(env.LogLines(), Contains("Operation=[CFTPWorker::Login]"));

  s = Settings();
  s.FtpServer = "127.0.0.1:1";
  EXPECT_EQ(CFTPWorker(env.Svc, s).Login(), 0);
  EXPECT_EQ(env.Ui.BoxCount(), 2u);
}

// A missing start folder fails the login, drops the connection and shows a box naming the folder
// and the setting. A later UploadFile logs in by itself on one new connection, and no further box
// appears.
TEST_F(FtpWorkerTest, MissingDirectoryLeavesNoConnectionAndNextUploadLogsInAgain) {
  CFTPWorker w(env.Svc, Settings("results"));
  EXPECT_EQ(w.Login(), 0);
  EXPECT_FALSE(w.IsConnected());
  ASSERT_EQ(env.Ui.BoxCount(), 1u);
  // The box names the folder and the setting, the server's reply last.
  EXPECT_THAT(env.Ui.LastBox().Text, StartsWith("Cannot open the folder \"results\" on the FTP server "));
  EXPECT_THAT(env.Ui.LastBox().Text, HasSubstr("FTP Directory in Setup > FTP"));
  EXPECT_THAT(env.Ui.LastBox().Text, HasSubstr("(The server answered: 550"));
  EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine), "FTP: Change to directory was unsuccessful: directory=results");
  EXPECT_THAT(env.LogLines(), Contains("Operation=[CFTPWorker::SetCurrentDirectory]"));
  // Waits until the server has closed the failed session, so the connection count before the
  // upload is settled.
  EXPECT_TRUE(ftp.WaitIdle());

  fs::create_directories(ftp.Root() / "results");
  int before = ftp.Connections();
  EXPECT_EQ(w.UploadFile(Local("a.htm", "page").string(), "a.htm"), 1);
  EXPECT_EQ(ftp.Connections(), before + 1);
  EXPECT_EQ(Remote("results/a.htm"), "page");
  EXPECT_EQ(env.Ui.BoxCount(), 1u);
}

class FtpModeTest : public FtpWorkerTest, public testing::WithParamInterface<bool> {};

// The first upload sends one MKD per missing level, stores to the temporary name and renames it to
// the target; backslashes in the target work as separators. The second upload needs no MKD, DELE
// or NLST. The large file's bytes are compared exactly in both passive and active mode.
TEST_P(FtpModeTest, UploadMakesEachLevelThenRenamesOver) {
  CFTPWorker w(env.Svc, Settings({}, GetParam()));
  ASSERT_EQ(w.Login(), 1);
  ftp.ClearLog();
  EXPECT_EQ(w.UploadFile(Local("page.htm", "one").string(), "y\\m\\page.htm"), 1);
  EXPECT_EQ(Remote("y/m/page.htm"), "one");
  EXPECT_THAT(
      Verbs(ftp.Commands(), {"MKD", "DELE", "STOR", "RNFR", "RNTO"}),
      ElementsAre("MKD y", "MKD m", "STOR page.htm.tabulonix-part", "RNFR page.htm.tabulonix-part", "RNTO page.htm"));
  // The second time the levels exist and the new file is renamed over the old one: no MKD,
  // no DELE, and the old file was whole until the rename.
  ftp.ClearLog();
  EXPECT_EQ(w.UploadFile(Local("page.htm", "two, longer").string(), "y/m/page.htm"), 1);
  EXPECT_EQ(Remote("y/m/page.htm"), "two, longer");
  EXPECT_THAT(Verbs(ftp.Commands(), {"MKD", "DELE", "NLST"}), ElementsAre());
  EXPECT_THAT(PartFiles(ftp.Root() / "y/m"), IsEmpty());

  ftp.ClearLog();
  std::string big(300000, 'x');
  // char(i * 31) spreads every byte value through the file, CR and LF included, so a text-mode
  // transfer would change it.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 31);
  EXPECT_EQ(w.UploadFile(Local("top.pdf", big).string(), "top.pdf"), 1);
  EXPECT_EQ(Remote("top.pdf"), big);
  EXPECT_THAT(Verbs(ftp.Commands(), {"MKD"}), ElementsAre());
  EXPECT_EQ(env.Ui.BoxCount(), 0u);
  EXPECT_EQ(ftp.Connections(), 0);  // none since the log was cleared after the login
  EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine), "Uploading file: top.pdf");
}

// WalkTree hands on files level by level, root first, then x and y, then y/z. Each size is the
// length of the file's own path, written as its content, and an empty folder adds nothing. The
// walk downloads no file. A callback that returns false on the second file ends the walk with 0
// after exactly two calls.
TEST_P(FtpModeTest, WalkIsBreadthFirst) {
  for (const char* f : {"top.txt", "x/x1.txt", "y/y1.txt", "y/z/z1.txt", "y/z/z2.txt"}) {
    fs::create_directories((ftp.Root() / f).parent_path());
    std::ofstream(ftp.Root() / f) << f;
  }
  fs::create_directories(ftp.Root() / "empty");
  CFTPWorker w(env.Svc, Settings({}, GetParam()));
  ASSERT_EQ(w.Login(), 1);
  std::vector<std::string> seen;
  EXPECT_EQ(w.WalkTree([&](CFTPWorker&, const FtpFileInfo& f, const std::string& dir) {
    seen.push_back(dir + "|" + f.Name + "|" + std::to_string(f.Size));
    return true;
  }),
            1);
  EXPECT_THAT(seen, ElementsAre("|top.txt|7", "x|x1.txt|8", "y|y1.txt|8", "y/z|z1.txt|10", "y/z|z2.txt|10"));
  EXPECT_THAT(Verbs(ftp.Commands(), {"RETR"}), ElementsAre());

  seen.clear();
  EXPECT_EQ(w.WalkTree([&](CFTPWorker&, const FtpFileInfo& f, const std::string&) {
    seen.push_back(f.Name);
    return seen.size() < 2;
  }),
            0);
  EXPECT_EQ(seen.size(), 2u);
}

// Names the instantiations after the mode: true is passive, false is active.
INSTANTIATE_TEST_SUITE_P(Modes, FtpModeTest, testing::Values(true, false),
                         [](const auto& test) { return test.param ? "Passive" : "Active"; });

TEST_F(FtpWorkerTest, RefusedPutIsReported) {
  // The refusal pattern ends in *, so it covers the temporary name that STOR actually uses.
  ftp.SetFaults({.refuse = {"STOR page.htm*"}});
  std::ofstream(ftp.Root() / "page.htm") << "live";
  CFTPWorker w(env.Svc, Settings());
  // The refused store fails the upload with one error box quoting 550, logs the operation and
  // error, leaves the busy count at 0 and keeps the live file.
  EXPECT_EQ(w.UploadFile(Local("page.htm", "x").string(), "page.htm"), 0);
  ASSERT_EQ(env.Ui.BoxCount(), 1u);
  EXPECT_THAT(env.Ui.LastBox().Text, HasSubstr("550"));
  EXPECT_EQ(env.Ui.LastBox().Icon, MbIcon::Error);
  EXPECT_THAT(env.LogLines(), AllOf(Contains("Operation=[CFTPWorker::UploadFile: CFtpConnection::PutFile]"),
                                    Contains(HasSubstr("Error(12003)=[550"))));
  EXPECT_EQ(env.Status.BusyCount(), 0);
  EXPECT_EQ(Remote("page.htm"), "live");
}

TEST_F(FtpWorkerTest, DroppedUploadLeavesTheOldFileAndWorkerRecovers) {
  std::string big(200000, 'b');
  fs::create_directories(ftp.Root() / "d");
  std::ofstream(ftp.Root() / "d/big.pdf") << "old pdf";
  // The server drops the STOR connection after 20000 bytes. The old file must survive, no
  // temporary file may stay behind, and the same worker must upload fine once the fault is
  // cleared, with no second box.
  ftp.SetFaults({.dropStorAfter = 20000});
  CFTPWorker w(env.Svc, Settings());
  ASSERT_EQ(w.Login(), 1);
  EXPECT_EQ(w.UploadFile(Local("big.pdf", big).string(), "d/big.pdf"), 0);
  EXPECT_EQ(env.Ui.BoxCount(), 1u);
  EXPECT_EQ(Remote("d/big.pdf"), "old pdf");
  EXPECT_THAT(PartFiles(ftp.Root() / "d"), IsEmpty());

  ftp.SetFaults({});
  EXPECT_EQ(w.UploadFile(Local("big.pdf", big).string(), "d/big.pdf"), 1);
  EXPECT_EQ(Remote("d/big.pdf"), big);
  EXPECT_EQ(env.Ui.BoxCount(), 1u);
}

// Staged files replace the old ones only at the commit, all together; a discard leaves the old
// ones and no temporary file. The first upload into a folder removes what a killed run left.
TEST_F(FtpWorkerTest, StagedFilesReplaceTogetherOrNotAtAll) {
  fs::create_directories(ftp.Root() / "r");
  std::ofstream(ftp.Root() / "r/p.htm") << "old page";
  std::ofstream(ftp.Root() / "r/p.pdf") << "old pdf";
  // One left by a killed run an hour and more ago, one that another copy may be writing now.
  const fs::path dead = ftp.Root() / "r/q.htm.0badf00d.tabulonix-part";
  const fs::path live = ftp.Root() / "r/s.htm.0badf00d.tabulonix-part";
  std::ofstream(dead) << "left by a killed run";
  std::ofstream(live) << "still arriving";
  // Dates the dead file 61 minutes back; the sweep at the first staging into r must remove it and
  // leave the freshly written live one.
  fs::last_write_time(dead, fs::file_time_type::clock::now() - std::chrono::minutes(61));
  CFTPWorker w(env.Svc, Settings());
  ASSERT_EQ(w.Login(), 1);
  // StageFile uploads to a temporary file without renaming, so the old content stays in place
  // until CommitStaged.
  EXPECT_EQ(w.StageFile(Local("p.pdf", "new pdf").string(), "r/p.pdf"), 1);
  EXPECT_EQ(w.StageFile(Local("p.htm", "new page").string(), "r/p.htm"), 1);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));
  fs::remove(live);
  EXPECT_THAT(env.LogLines(), Contains(HasSubstr("Removed unfinished upload=[/r/q.htm.0badf00d.tabulonix-part]")));
  EXPECT_EQ(Remote("r/p.htm"), "old page");
  // Discarding removes the temporary files and leaves both old files as they were.
  w.DiscardStaged();
  EXPECT_EQ(Remote("r/p.htm"), "old page");
  EXPECT_EQ(Remote("r/p.pdf"), "old pdf");
  EXPECT_THAT(PartFiles(ftp.Root() / "r"), IsEmpty());

  ftp.ClearLog();
  EXPECT_EQ(w.StageFile(Local("p.pdf", "new pdf").string(), "r/p.pdf"), 1);
  EXPECT_EQ(w.StageFile(Local("p.htm", "new page").string(), "r/p.htm"), 1);
  // The commit renames both staged files in staging order; no NLST or DELE is sent because the
  // folder was already swept.
  EXPECT_EQ(w.CommitStaged(), 1);
  EXPECT_EQ(Remote("r/p.htm"), "new page");
  EXPECT_EQ(Remote("r/p.pdf"), "new pdf");
  // The folder was swept once; the renames of a folder go in one round.
  EXPECT_THAT(Verbs(ftp.Commands(), {"NLST", "DELE", "RNTO"}), ElementsAre("RNTO p.pdf", "RNTO p.htm"));

  // A server that will not rename over a file: the old one goes right before the rename.
  ftp.SetFaults({.noRenameOver = true});
  ftp.ClearLog();
  EXPECT_EQ(w.UploadFile(Local("p.htm", "third").string(), "r/p.htm"), 1);
  EXPECT_EQ(Remote("r/p.htm"), "third");
  EXPECT_THAT(
      Verbs(ftp.Commands(), {"DELE", "RNFR", "RNTO"}),
      ElementsAre("RNFR p.htm.tabulonix-part", "RNTO p.htm", "DELE p.htm", "RNFR p.htm.tabulonix-part", "RNTO p.htm"));
  EXPECT_EQ(env.Ui.BoxCount(), 0u);
}

// A cancel aborts the transfer within a tick, removes the temporary copy and is no error.
TEST_F(FtpWorkerTest, CancelAbortsTheUpload) {
  std::ofstream(ftp.Root() / "big.pdf") << "old";
  ftp.SetFaults({.storRate = 20000});
  CFTPWorker w(env.Svc, Settings());
  ASSERT_EQ(w.Login(), 1);
  env.Status.SetBusy(true);
  // Requests a cancel 500 ms into the slowed upload, from another thread while UploadFile runs.
  std::thread canceler([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    env.Status.RequestCancel();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(w.UploadFile(Local("big.pdf", std::string(400000, 'c')).string(), "big.pdf"), 0);
  canceler.join();
  // The upload returns 0 within 3 s, shows no box and leaves the old file; after Disconnect and
  // WaitIdle no temporary copy remains.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  env.Status.SetBusy(false);
  EXPECT_EQ(env.Ui.BoxCount(), 0u);
  EXPECT_EQ(Remote("big.pdf"), "old");
  ftp.SetFaults({});
  w.Disconnect();
  EXPECT_TRUE(ftp.WaitIdle());
  EXPECT_THAT(PartFiles(ftp.Root()), IsEmpty());
}

TEST_F(FtpWorkerTest, MissingLocalFileIsReported) {
  CFTPWorker w(env.Svc, Settings());
  // A missing local file fails the upload with Error(2) in the log, and no file is created on the
  // server.
  EXPECT_EQ(w.UploadFile((env.Root() / "none.htm").string(), "none.htm"), 0);
  EXPECT_THAT(env.LogLines(), Contains("Error(2)=[The system cannot find the file specified.]"));
  EXPECT_FALSE(fs::exists(ftp.Root() / "none.htm"));
}

// RemoveFile returns 0 without connecting when there is no session. After login it accepts
// backslashes and logs the path with slashes and a hex status, 0 on success and nonzero when the
// file is already gone. Neither case shows a box, and the same connection then carries another
// upload.
TEST_F(FtpWorkerTest, RemoveFileLogsItsStatus) {
  CFTPWorker w(env.Svc, Settings());
  EXPECT_EQ(w.RemoveFile("a.htm"), 0);  // not connected
  ASSERT_EQ(w.Login(), 1);
  fs::create_directories(ftp.Root() / "y/m");
  std::ofstream(ftp.Root() / "y/m/old.htm") << "old";
  EXPECT_EQ(w.RemoveFile("y\\m\\old.htm"), 1);
  EXPECT_FALSE(fs::exists(ftp.Root() / "y/m/old.htm"));
  EXPECT_EQ(w.RemoveFile("y/m/old.htm"), 0);
  EXPECT_THAT(env.LogLines(), AllOf(Contains("Remove=[y/m/old.htm] status=[0x00000000]"),
                                    Contains("Remove=[y/m/old.htm] status=[0x00002EE3]")));
  EXPECT_EQ(env.Ui.BoxCount(), 0u);
  // The connection survived the refusal.
  EXPECT_EQ(w.UploadFile(Local("n.htm", "n").string(), "n.htm"), 1);
  EXPECT_EQ(ftp.Connections(), 1);
}

// DownloadFile throws CInternetException when not logged in. False keeps CR LF, true turns it into
// LF, and a leading slash is accepted. A missing file throws with code 12003 and the 550 text, and
// leaves the output buffer empty.
TEST_F(FtpWorkerTest, DownloadAsciiAndBinary) {
  std::ofstream(ftp.Root() / "t.txt", std::ios::binary) << "line1\r\nline2\r\n";
  CFTPWorker w(env.Svc, Settings());
  std::string bytes;
  EXPECT_THROW(w.DownloadFile("t.txt", false, bytes), CInternetException);
  ASSERT_EQ(w.Login(), 1);
  w.DownloadFile("t.txt", false, bytes);
  EXPECT_EQ(bytes, "line1\r\nline2\r\n");
  w.DownloadFile("/t.txt", true, bytes);
  EXPECT_EQ(bytes, "line1\nline2\n");
  try {
    w.DownloadFile("missing.txt", true, bytes);
    ADD_FAILURE() << "no exception";
  } catch (const CInternetException& e) {
    EXPECT_EQ(e.ErrorCode(), 12003u);
    EXPECT_THAT(e.Message(), HasSubstr("550"));
  }
  EXPECT_TRUE(bytes.empty());
}

// ParseFtpServer trims blanks, defaults to port 21 (22 for sftp), treats scheme names without
// regard to case, accepts a trailing slash and keeps an IPv6 host in its brackets. It rejects an
// empty host, port 0, a port that is not a number, and an inner blank.
TEST(FtpServerTextTest, Parse) {
  struct Row {
    const char* Text;
    bool Valid;
    const char* Host;
    int Port;
    bool Secure;
    // Defaults to false, so rows without a sixth value expect plain FTP.
    bool Sftp = false;
  };
  const Row rows[] = {
      {"ftp.club.org", true, "ftp.club.org", 21, false},
      {" ftp.club.org:2121 ", true, "ftp.club.org", 2121, false},
      {"ftps://secure.club.org", true, "secure.club.org", 21, true},
      {"FTPS://secure.club.org:990/", true, "secure.club.org", 990, true},
      {"[::1]:2100", true, "[::1]", 2100, false},
      {"sftp://files.club.org", true, "files.club.org", 22, false, true},
      {"SFTP://[::1]:2222/", true, "[::1]", 2222, false, true},
      {"sftp://", false, "", 0, false},
      {"host:0", false, "", 0, false},
      {"host:x1", false, "", 0, false},
      {"", false, "", 0, false},
      {"a b", false, "", 0, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Text);
    FtpEndpoint e = ParseFtpServer(r.Text);
    EXPECT_EQ(e.Valid, r.Valid);
    // Only the validity of a rejected server text is checked; its other fields are not compared.
    if (!r.Valid) continue;
    EXPECT_EQ(e.Host, r.Host);
    EXPECT_EQ(e.Port, r.Port);
    EXPECT_EQ(e.Secure, r.Secure);
    EXPECT_EQ(e.Sftp, r.Sftp);
  }
}

}  // namespace
