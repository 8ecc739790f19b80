// The terminal front end end to end: usage errors and the setup commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <filesystem>

#include "Cli.h"
#include "TestEnv.h"

using namespace tx::test;
using ::testing::HasSubstr;
using ::testing::Not;

// Each list is one kind of usage error: no command, an unknown command, an unknown option, digest
// or setup with nothing after them, and a --post-anyway value other than the accepted ones. Every
// one must end with status 64, the status these tests expect for usage errors.
TEST(Cli, UsageErrorsExitWith64) {
  TestEnv env;
  for (std::vector<std::string> args : {std::vector<std::string>{},
                                        {"frobnicate"},
                                        {"--bogus", "post"},
                                        {"digest"},
                                        {"setup"},
                                        {"--post-anyway=maybe", "post"}}) {
    CliResult r = RunCli(args);
    EXPECT_EQ(r.Status, 64) << ::testing::PrintToString(args) << r.Err;
  }
}

// Help after a command shows that command's help and runs nothing: no document is made or
// read (a missing one would be an error on stderr), whatever else the line holds.
TEST(Cli, HelpAfterEveryCommandRunsNothing) {
  TestEnv env;
  // This path is never created. The check at the end of the loop proves that no command made or
  // saved it.
  const std::string setup = (env.Root() / "absent.tsu").string();
  const std::vector<std::vector<std::string>> lines = {
      {"post", "--help"},
      {"post", "round1.tsf", "-h"},
      {"repost", "--help"},
      {"digest", "--help"},
      {"setup", "--help"},
      {"setup", "show", "--help"},
      {"setup", "set", "FtpUser=club", "--help"},
      {"setup", "password", "--help"},
      {"index-website", "--help"},
      {"create-index", "--help"},
      {"publish-index", "--help"},
      {"history", "--help"},
      {"history", "add", "--all", "--help"},
      {"history", "remove", "1", "--help"},
      {"erase-history", "--yes", "--help"},
      {"logfile", "--help"},
      {"help", "--help"},
  };
  for (const std::vector<std::string>& line : lines) {
    // --setup comes before the command, so the help option is always the last or a later word of
    // the line.
    std::vector<std::string> args = {"--setup", setup};
    args.insert(args.end(), line.begin(), line.end());
    // The password line on stdin means a setup password that did run would find its input, so only
    // the help path can explain an empty stderr and an absent document.
    CliResult r = RunCli(args, {.Stdin = "s3cret\n"});
    const std::string what = ::testing::PrintToString(line);
    EXPECT_EQ(r.Status, 0) << what << r.Err;
    EXPECT_EQ(r.Err, "") << what;
    // Only the first word of each line is matched, so "setup show --help" need only start with the
    // setup usage.
    EXPECT_THAT(r.Out, testing::StartsWith("usage: tabulonix-cli [OPTIONS] " + line.front())) << what;
    EXPECT_FALSE(std::filesystem::exists(setup)) << what;
  }
}

TEST(Cli, SetupSetShowAndPassword) {
  TestEnv env;
  const std::string setup = (env.Root() / "club.tsu").string();
  // One set call takes several Field=Value pairs, and a value may hold a blank, as the date does
  // here.
  CliResult set = RunCli({"--setup", setup, "setup", "set", "FtpServer=127.0.0.1:2121", "FtpUser=club",
                          "PostFilesModifiedAfter=2026-12-01 18:30:00"});
  ASSERT_EQ(set.Status, 0) << set.Err;
  EXPECT_THAT(set.Err, HasSubstr("Setup: Changes saved"));
  CliResult pw = RunCli({"--setup", setup, "setup", "password"}, {.Stdin = "s3cret\n"});
  ASSERT_EQ(pw.Status, 0) << pw.Err;
  // Without --setup the last document used is meant.
  CliResult show = RunCli({"setup", "show"});
  ASSERT_EQ(show.Status, 0) << show.Err;
  EXPECT_THAT(show.Out, HasSubstr(setup));
  EXPECT_THAT(show.Out, HasSubstr("127.0.0.1:2121"));
  EXPECT_THAT(show.Out, HasSubstr("2026-12-01 18:30:00"));
  // The password shows only as set; the regex allows any run of blanks for the column gap.
  EXPECT_THAT(show.Out, testing::ContainsRegex("FtpPassword +set"));
  EXPECT_THAT(show.Out, testing::Not(HasSubstr("s3cret")));

  // A bad value or an unknown field is a failed command (1), not a usage error (64).
  CliResult bad = RunCli({"--setup", setup, "setup", "set", "DaysToIndex=lots"});
  EXPECT_EQ(bad.Status, 1);
  CliResult unknown = RunCli({"--setup", setup, "setup", "set", "Colour=blue"});
  EXPECT_EQ(unknown.Status, 1);
  EXPECT_THAT(unknown.Err, HasSubstr("unknown setup field 'Colour'"));
}

// The guide in the terminal: the topic list, one topic as text, and an unknown topic named.
TEST(Cli, HelpPrintsTheGuidesTopics) {
  CliResult list = RunCli({"help"});
  EXPECT_EQ(list.Status, 0) << list.Err;
  EXPECT_THAT(list.Out, HasSubstr("posting"));
  EXPECT_THAT(list.Out, HasSubstr("Troubleshooting: messages and what to do"));
  CliResult posting = RunCli({"help", "posting"});
  EXPECT_EQ(posting.Status, 0) << posting.Err;
  // "Posting games" has 13 characters and its underline has 13 '=' characters. No '<' is allowed,
  // so no markup may reach the terminal text.
  EXPECT_THAT(posting.Out, testing::StartsWith("Posting games\n=============\n"));
  EXPECT_THAT(posting.Out, Not(HasSubstr("<")));
  CliResult unknown = RunCli({"help", "postings"});
  // An unknown topic is a usage error. The message names it and lists real topics such as
  // setup-ftp.
  EXPECT_EQ(unknown.Status, 64);
  EXPECT_THAT(unknown.Err, HasSubstr("no help topic 'postings'"));
  EXPECT_THAT(unknown.Err, HasSubstr("setup-ftp"));
}
