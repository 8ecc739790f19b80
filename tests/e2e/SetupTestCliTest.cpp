// "setup test" against a whole club site: each step's line, the field named for a fault, and
// nothing written to the server, the history or the setup document.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "ClubSite.h"

using namespace tx::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Returns the first output line that starts with the step name and ": ", so "FTP login" cannot
// match another step's line. On a miss it returns a placeholder that names the step, so the
// HasSubstr checks fail with a readable value.
std::string LineOf(const std::string& out, const std::string& step) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(step + ": ", 0) == 0) return line;
  return "(no line for " + step + ")";
}

// Reads the whole file as raw bytes so the setup document can be compared exactly before and after
// a run.
std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Commands that would change the server.
bool Writes(const std::string& command) {
  // Matches by prefix on the logged command, so "SITE" catches every SITE subcommand and "STOR x"
  // counts as a write.
  for (const char* verb : {"STOR", "APPE", "STOU", "DELE", "RMD", "MKD", "RNFR", "RNTO", "SITE"})
    if (command.rfind(verb, 0) == 0) return true;
  return false;
}

// Snapshots the site's files and the setup bytes before "setup test", then requires both to be
// unchanged after it, along with no write commands and no history entry.
TEST(SetupTestCli, GoodSetupPassesEveryStepAndWritesNothing) {
  ClubSite site;
  const auto filesBefore = site.SiteFiles();
  const std::string setupBefore = Slurp(site.SetupFile());
  CliResult r = site.Run({"setup", "test"});
  EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
  for (const char* step :
       {"Score file template", "Index template", "FTP login", "Score file folder", "List score file folder"})
    EXPECT_THAT(LineOf(r.Out, step), HasSubstr(": OK")) << r.Out;
  EXPECT_THAT(LineOf(r.Out, "Score file template"), HasSubstr("<!--tabulonix:insert--> found"));
  EXPECT_THAT(LineOf(r.Out, "Index template"), HasSubstr("<!--tabulonix:index--> found"));
  EXPECT_THAT(LineOf(r.Out, "Score file folder"), HasSubstr("/results"));
  EXPECT_THAT(LineOf(r.Out, "List score file folder"), HasSubstr("1 name"));  // the template
  const auto commands = site.FtpCommands();
  EXPECT_THAT(commands, ::testing::Contains("PASS ****"));
  // Every logged command is checked against Writes. A single STOR, DELE or rename anywhere in the
  // run fails the test.
  EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), Writes)) << ::testing::PrintToString(commands);
  EXPECT_EQ(site.SiteFiles(), filesBefore);
  EXPECT_EQ(Slurp(site.SetupFile()), setupBefore);
  EXPECT_EQ(site.History().GetCount(), 0u);
  EXPECT_THAT(site.LogText(), HasSubstr("Setup test ended: all steps passed"));
}

// Each fault fails its own step, names the field to fix, and leaves the other steps as they were.
TEST(SetupTestCli, EachFaultNamesTheFieldToFix) {
  // One fault per case: the setup lines to change, an optional password to store, the step that
  // must fail with the fix it must name, and an untouched step that must still pass.
  struct Case {
    const char* name;
    std::vector<std::string> setup;
    const char* password;  // null: the site's own
    const char* failedStep;
    const char* fix;
    const char* okStep;  // a step the fault does not touch
  };
  // For example, "server out of reach" points FTP at port 1 of localhost, where nothing listens.
  // FTP login fails and names FTP Server, while Index template, read over the website rather than
  // FTP, still passes.
  const std::vector<Case> cases = {
      {"wrong password",
       {},
       "wrong",
       "FTP login",
       "Check FTP User and FTP Password in Setup > FTP.",
       "Score file template"},
      {"wrong user", {"FtpUser=someone"}, nullptr, "FTP login", "Check FTP User and FTP Password", "Index template"},
      {"wrong score file template",
       {"ScoreFileTemplateFilename=templat.htm"},
       nullptr,
       "Score file template",
       "Check Score File Template Filename",
       "FTP login"},
      {"wrong index template",
       {"IndexTemplateFilename=index-templat.htm"},
       nullptr,
       "Index template",
       "Check Index Template Filename in Setup > Website.",
       "List score file folder"},
      {"template without its marker",
       {"ScoreFileTemplateFilename=../index-template.htm"},
       nullptr,
       "Score file template",
       "Put <!--tabulonix:insert--> on a line of its own",
       "Index template"},
      {"missing score file folder",
       {"WebsiteScoreFileDirectory=reslts"},
       nullptr,
       "Score file folder",
       "Check Score File Directory (on the website)",
       "Index template"},
      {"server out of reach",
       {"FtpServer=127.0.0.1:1"},
       nullptr,
       "FTP login",
       "Check FTP Server in Setup > FTP",
       "Index template"},
      {"website out of reach",
       {"WebsiteUrl=http://127.0.0.1:1/"},
       nullptr,
       "Index template",
       "Check Website URL in Setup > Website",
       "FTP login"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClubSite site;
    const auto filesBefore = site.SiteFiles();
    // Setup changes are applied only when the case has some. A password is stored through "setup
    // password" from stdin, ending in a newline as typed.
    if (!c.setup.empty()) site.SetSetup(c.setup);
    if (c.password) {
      ASSERT_EQ(site.Run({"setup", "password"}, {.Stdin = std::string(c.password) + "\n"}).Status, 0);
    }
    CliResult r = site.Run({"setup", "test"});
    // Any failed step makes "setup test" exit with status 1, and the summary says "a step failed".
    EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
    const std::string failed = LineOf(r.Out, c.failedStep);
    EXPECT_THAT(failed, HasSubstr(": FAILED")) << r.Out;
    EXPECT_THAT(failed, HasSubstr(c.fix));
    EXPECT_THAT(LineOf(r.Out, c.okStep), HasSubstr(": OK")) << r.Out;
    EXPECT_THAT(r.Out, HasSubstr("a step failed"));
    const auto commands = site.FtpCommands();
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), Writes)) << ::testing::PrintToString(commands);
    EXPECT_EQ(site.SiteFiles(), filesBefore);
  }
}

// A refused login is tried only once. The two folder steps need that login, so they report
// "skipped" instead of failing on their own.
TEST(SetupTestCli, AFailedLoginSkipsTheFolderStepsAndIsTriedOnce) {
  ClubSite site;
  ASSERT_EQ(site.Run({"setup", "password"}, {.Stdin = "wrong\n"}).Status, 0);
  CliResult r = site.Run({"setup", "test"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_THAT(LineOf(r.Out, "Score file folder"), HasSubstr(": skipped - needs a login"));
  EXPECT_THAT(LineOf(r.Out, "List score file folder"), HasSubstr(": skipped"));
  const auto commands = site.FtpCommands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "USER club"), 1);
  // The box a posting shows is the step's detail here, not a message of its own.
  EXPECT_THAT(LineOf(r.Out, "FTP login"), HasSubstr("refused the login of user club"));
}

// Calls RunCli directly with --setup pointing at a path that does not exist. The run must fail,
// name the file, and leave no file created there.
TEST(SetupTestCli, NamedSetupThatDoesNotExistIsNotMade) {
  ClubSite site;
  const auto missing = site.Env().Root() / "missing.tsu";
  CliResult r = RunCli({"--setup", missing.string(), "setup", "test"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_THAT(r.Err, HasSubstr("missing.tsu"));
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// In BridgeWebs mode there is no FTP to test, so the run succeeds and prints no FTP login step.
TEST(SetupTestCli, BridgeWebsModeSaysThereIsNothingToTest) {
  ClubSite site({.bridgeWebs = true});
  CliResult r = site.Run({"setup", "test"});
  EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
  EXPECT_THAT(r.Out, HasSubstr("BridgeWebs mode: skipped"));
  EXPECT_THAT(r.Out, Not(HasSubstr("FTP login")));
}

}  // namespace
