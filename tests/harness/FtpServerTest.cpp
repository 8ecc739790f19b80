/*
 * Tests for FtpServer: each starts a server with some options, drives it through CurlEasy and
 * checks the files under Root, the reply codes and the CommandLog. Fault options are checked one
 * by one: refusal, stalling, dropping during STOR, one-shot faults, delay and SIZE offset.
 * SetFaults changes them on a running server. The last tests check process lifetime from outside,
 * using kill and /proc, since the server is not a child of the test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "CurlEasy.h"
#include "Servers.h"
#include "TestEnv.h"

namespace tx::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// A fixed, non-text pattern, so a lost, repeated or shifted byte fails the comparison: byte 0 is
// 3, byte 1 is 10, and byte 37 is (259 + 3) & 255 = 6.
std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return s;
}

// True once pid is gone or a zombie nobody reaps (the test servers are not our children here).
bool Gone(pid_t pid) {
  // Signal 0 only checks whether the process exists.
  if (kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The name in parentheses may contain spaces, so the state letter is found two characters after
  // the last ')'. In "1234 (ftpd) Z 1", ')' is at 10 and 'Z' at 12. An unreadable stat file gives
  // an empty line and false.
  auto close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

bool WaitGone(pid_t pid, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  // Checked before the deadline, so a process gone right at the limit still counts, with polls
  // every 20 ms.
  while (!Gone(pid)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(FtpServer, UploadIntoNewSubfolderIsLoggedCommandByCommand) {
  FtpServer srv({.user = "club", .password = "pw"});
  {
    CurlEasy c;
    // With CREATE_DIR curl answers a failed CWD with MKD and then CWD again, which gives the
    // repeated CWD pairs in the expected log.
    c.Login("club", "pw").Set(CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR));
    auto r = c.Upload("<html>page</html>").Perform(srv.Url("/y/m/page.htm"));
    ASSERT_EQ(r.rc, CURLE_OK) << r.error;
  }
  EXPECT_EQ(TestEnv::ReadFile(srv.Root() / "y" / "m" / "page.htm"), "<html>page</html>");
  ASSERT_TRUE(srv.WaitIdle());
  EXPECT_THAT(srv.CommandLog(),
              ElementsAre("CONNECT", "USER club", "PASS ****", "PWD", "CWD y", "MKD y", "CWD y", "CWD m", "MKD m",
                          "CWD m", "EPSV", "TYPE I", "STOR page.htm", "QUIT", "DISCONNECT"));
  EXPECT_EQ(srv.Connections(), 1);
  srv.ClearLog();
  EXPECT_TRUE(srv.CommandLog().empty());
}

TEST(FtpServer, WrongPasswordIsRefused) {
  FtpServer srv;
  CurlEasy c;
  // NOBODY limits the session to login, so the 530 reply to PASS is the last status.
  auto r = c.Login("club", "wrong").Set(CURLOPT_NOBODY, 1L).Perform(srv.Url());
  EXPECT_EQ(r.rc, CURLE_LOGIN_DENIED);
  EXPECT_EQ(r.status, 530);
}

TEST(FtpServer, PassiveAndActiveTransfersBothWork) {
  struct Row {
    const char* note;
    bool active, extended;
    // Only the start of the command is matched; the PORT and EPRT lines end in a port number that
    // varies.
    const char* command;
  } rows[] = {
      {"passive, EPSV", false, true, "EPSV"},
      {"passive, PASV", false, false, "PASV"},
      {"active, EPRT", true, true, "EPRT |1|127.0.0.1|"},
      {"active, PORT", true, false, "PORT 127,0,0,1,"},
  };
  FtpServer srv;
  const std::string data = Bytes(200000);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.note);
    srv.ClearLog();
    CurlEasy up;
    up.Login("club", "secret");
    if (row.active) {
      // FTPPORT "-" switches curl to active mode on its default address.
      up.Set(CURLOPT_FTPPORT, "-").Set(CURLOPT_FTP_USE_EPRT, long(row.extended));
    } else {
      up.Set(CURLOPT_FTP_USE_EPSV, long(row.extended));
    }
    auto r = up.Upload(data).Perform(srv.Url("/data.bin"));
    ASSERT_EQ(r.rc, CURLE_OK) << r.error;
    EXPECT_EQ(TestEnv::ReadFile(srv.Root() / "data.bin"), data);
    bool seen = false;
    // rfind with position 0 is a starts-with test.
    for (const auto& line : srv.CommandLog()) seen |= line.rfind(row.command, 0) == 0;
    EXPECT_TRUE(seen) << "no " << row.command << " in the log";
  }
}

TEST(FtpServer, RefusedStorGets550AndOtherFilesStillGoThrough) {
  FtpServer srv({.faults = {.refuse = {"STOR page.htm"}}});
  CurlEasy c;
  c.Login("club", "secret");
  auto refused = c.Upload("x").Perform(srv.Url("/page.htm"));
  EXPECT_EQ(refused.rc, CURLE_UPLOAD_FAILED);
  EXPECT_EQ(refused.status, 550);
  EXPECT_FALSE(std::filesystem::exists(srv.Root() / "page.htm"));
  auto other = c.Upload("y").Perform(srv.Url("/other.htm"));
  EXPECT_EQ(other.rc, CURLE_OK) << other.error;

  // Later commands on the running server go through once the faults are cleared.
  srv.SetFaults({});  // switched off while running
  auto again = c.Upload("z").Perform(srv.Url("/page.htm"));
  EXPECT_EQ(again.rc, CURLE_OK) << again.error;
  EXPECT_EQ(TestEnv::ReadFile(srv.Root() / "page.htm"), "z");
}

TEST(FtpServer, RefusalMatchesCommandsWithoutArgumentOrByPattern) {
  // "MKD *" matches any argument; bare "DELE" is expected to refuse DELE whatever its argument.
  FtpServer srv({.faults = {.refuse = {"MKD *", "DELE"}}});
  CurlEasy c;
  c.Login("club", "secret").Set(CURLOPT_NOBODY, 1L);
  EXPECT_EQ(c.Quote("MKD newdir").Perform(srv.Url()).rc, CURLE_QUOTE_ERROR);
  CurlEasy d;
  d.Login("club", "secret").Set(CURLOPT_NOBODY, 1L);
  EXPECT_EQ(d.Quote("DELE any/file.txt").Perform(srv.Url()).rc, CURLE_QUOTE_ERROR);
  EXPECT_FALSE(std::filesystem::exists(srv.Root() / "newdir"));
}

TEST(FtpServer, DropDuringStorClosesBothConnectionsAfterThatManyBytes) {
  FtpServer srv;
  srv.SetFaults({.dropStorAfter = 5000});
  CurlEasy c;
  auto r = c.Login("club", "secret").Upload(Bytes(300000)).Perform(srv.Url("/big.bin"));
  EXPECT_NE(r.rc, CURLE_OK);
  // Exactly the first 5000 bytes reach the disk, and the log ends STOR then DISCONNECT with no
  // QUIT.
  EXPECT_EQ(std::filesystem::file_size(srv.Root() / "big.bin"), 5000u);
  ASSERT_TRUE(srv.WaitIdle());
  auto log = srv.CommandLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "STOR big.bin");
  EXPECT_EQ(log.back(), "DISCONNECT");
}

TEST(FtpServer, OnceFaultsFireOnlyForTheFirstMatchingCommand) {
  FtpServer srv(
      {.faults = {.dropOnce = {{"STOR *.htm", 1000}}, .replyOnce = {{"STOR *.pdf", "421 Try again later."}}}});
  for (const char* name : {"/a.htm", "/b.pdf"}) {
    CurlEasy first;
    auto r = first.Login("club", "secret").Upload(Bytes(50000)).Perform(srv.Url(name));
    EXPECT_NE(r.rc, CURLE_OK) << name;
    CurlEasy second;
    auto again = second.Login("club", "secret").Upload(Bytes(50000)).Perform(srv.Url(name));
    EXPECT_EQ(again.rc, CURLE_OK) << name << ": " << again.error;
    EXPECT_EQ(std::filesystem::file_size(srv.Root() / std::string(name).substr(1)), 50000u);
  }
}

TEST(FtpServer, StalledCommandsAndGreetingGetNoReply) {
  FtpServer srv({.faults = {.stall = {"CWD *"}}});
  CurlEasy c;
  auto r = c.Login("club", "secret")
               .Set(CURLOPT_NOBODY, 1L)
               .Set(CURLOPT_SERVER_RESPONSE_TIMEOUT, 1L)
               .Perform(srv.Url("/sub/"));
  EXPECT_EQ(r.rc, CURLE_OPERATION_TIMEDOUT);
  EXPECT_THAT(srv.CommandLog(), ::testing::Contains("STALL CWD sub"));

  srv.SetFaults({.stallGreeting = true});
  CurlEasy d;
  // The test relies on the unanswered greeting running into the 1-second connect time-out.
  auto greet = d.Login("club", "secret").Set(CURLOPT_NOBODY, 1L).Set(CURLOPT_CONNECTTIMEOUT, 1L).Perform(srv.Url());
  EXPECT_EQ(greet.rc, CURLE_OPERATION_TIMEDOUT);
}

TEST(FtpServer, SizeOffsetIsAddedToTheSizeReply) {
  FtpServer srv({.faults = {.sizeOffset = 7}});
  CurlEasy c;
  ASSERT_EQ(c.Login("club", "secret").Upload(Bytes(100)).Perform(srv.Url("/f.bin")).rc, CURLE_OK);
  CurlEasy d;
  // NOBODY makes curl take the length from SIZE and FILETIME 0 keeps MDTM out, so 100 stored bytes
  // are reported as 100 + 7 = 107.
  d.Login("club", "secret").Set(CURLOPT_NOBODY, 1L).Set(CURLOPT_FILETIME, 0L);
  auto r = d.Perform(srv.Url("/f.bin"));
  ASSERT_EQ(r.rc, CURLE_OK) << r.error;
  EXPECT_EQ(r.contentLength, 107);
}

TEST(FtpServer, DelayHoldsBackEveryReply) {
  FtpServer srv({.faults = {.delayMs = 100}});
  CurlEasy c;
  // Greeting, USER, PASS, PWD: four delayed replies.
  auto r = c.Login("club", "secret").Set(CURLOPT_NOBODY, 1L).Perform(srv.Url());
  ASSERT_EQ(r.rc, CURLE_OK) << r.error;
  // Four replies at 100 ms each give at least 400 ms.
  EXPECT_GE(r.elapsed, 400ms);
}

TEST(FtpServer, StopsWithTheObjectAndWhenStopped) {
  pid_t pid;
  std::string url;
  {
    FtpServer srv;
    pid = srv.Pid();
    url = srv.Url();
    EXPECT_TRUE(srv.Running());
  }
  EXPECT_TRUE(Gone(pid));
  CurlEasy c;
  // Once the object is gone nothing listens on the port any more.
  EXPECT_EQ(c.Login("club", "secret").Set(CURLOPT_NOBODY, 1L).Perform(url).rc, CURLE_COULDNT_CONNECT);

  FtpServer srv;
  srv.Stop();
  EXPECT_FALSE(srv.Running());
  srv.Stop();  // a second stop is harmless
}

TEST(FtpServer, EndsByItselfAtItsTimeLimit) {
  FtpServer srv({.maxSeconds = 1});
  // Three seconds leave room beyond the 1-second limit.
  EXPECT_TRUE(WaitGone(srv.Pid(), 3s));
}

TEST(FtpServer, EndsWhenTheTestProcessDies) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The child starts a server and leaves through _exit, so no destructor runs; it sends "<pid>
  // <work dir>" through the pipe.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    auto* srv = new FtpServer;  // never stopped: this process just dies
    std::string message = std::to_string(srv->Pid()) + " " + srv->WorkDir().string();
    (void)!write(fds[1], message.data(), message.size());
    _exit(0);
  }
  close(fds[1]);
  char buf[4096];
  ssize_t got = read(fds[0], buf, sizeof buf);
  close(fds[0]);
  // Reaping the child keeps it from staying behind as a zombie.
  waitpid(child, nullptr, 0);
  ASSERT_GT(got, 0);
  std::string message(buf, static_cast<size_t>(got));
  // stoi reads the leading digits and stops at the space.
  pid_t server = std::stoi(message);
  EXPECT_TRUE(WaitGone(server, 3s));
  // The work dir is removed here, since the dead child never cleaned it up.
  std::filesystem::remove_all(message.substr(message.find(' ') + 1));
}

}  // namespace
}  // namespace tx::test
