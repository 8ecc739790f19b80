/*
 * Runs the terminal program's commands: each checks its arguments, opens a CTermSession, calls
 * into the app, prints results to stdout and errors to stderr, and returns one of the Exit codes.
 * Posting, setup test and the index commands end through CTermSession::Finish, while digest,
 * logfile, help and setup show, set and password return their status directly. The setup
 * subcommands share one dispatcher, which also decides whether a missing setup document may be
 * created.
 */
#include "apps/cli/TermCommands.h"

#include <fmt/printf.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "application/SetupTest.h"
#include "dialogs/Guide.h"
#include "dialogs/SetupModel.h"
#include "documents/SetupDocument.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/LocalTime.h"
#include "platform/Terminal.h"
#include "platform/Utf8Path.h"
#include "store/Password.h"

namespace tx::term {

// Every usage error exits with ExitUsage after pointing the user at --help.
int UsageError(const std::string& text) {
  std::fprintf(stderr, "tabulonix-cli: %s\n(tabulonix-cli --help shows the commands)\n", text.c_str());
  return ExitUsage;
}

int RunPost(const SessionOptions& options, const Args& files, bool repost, bool dryRun) {
  // A file that is not there would go through the run as an empty record.
  for (const std::string& f : files) {
    std::error_code ec;
    const auto st = std::filesystem::status(PathFromUtf8(f), ec);
    if (!std::filesystem::is_regular_file(st)) {
      std::fprintf(stderr, "error: %s: %s\n", f.c_str(),
                   std::filesystem::is_directory(st)
                       ? "a folder, not a score file"
                       : GetErrorText(ec ? ErrorFromErrno(ec.value()) : err::FileNotFound).c_str());
      return ExitFailed;
    }
  }
  SessionOptions opts = options;
  opts.Term.OpenFiles = files;
  CTermSession session(opts);
  if (!session.Start(true)) return ExitFailed;
  CTabulonixApp& app = session.App();
  // Named files win over repost: with files given, the mode is PostOpen even when repost is set.
  const PostMode mode = !files.empty() ? PostMode::PostOpen : repost ? PostMode::Repost : PostMode::PostNew;
  CPreviewReport preview;
  const OperationResult result = dryRun ? app.PreviewPostGames(mode, preview) : app.RunPostGames(mode);
  const CPostingState& run = app.LastRun();
  // A run the setup checks or a cancel stopped before its first question has nothing to list.
  if (dryRun && !preview.Folder.empty() && run.Confirmed >= 0)
    for (const std::string& line : preview.Lines()) std::printf("%s\n", line.c_str());
  int status = ExitOk;
  if (result == OperationResult::ResultCanceled) status = ExitCanceled;
  // A file the user skipped is no failure; one the run stopped before is.
  else if (result == OperationResult::ResultFailed || run.Confirmed < 0 || run.Failed > 0 || run.NotAttempted > 0 ||
           run.IndexStatus == IndexOutcome::Failed || !run.HistorySaved)
    status = ExitFailed;
  // Printed in addition to the failure status, so a run whose uploads succeeded still explains why
  // it failed.
  if (!run.HistorySaved)
    std::fprintf(stderr,
                 "tabulonix-cli: the upload history could not be saved; "
                 "the files posted in this run are not on record\n");
  return CTermSession::Finish(status);
}

int RunDigest(const SessionOptions& options, const Args& files) {
  if (files.empty()) return UsageError("digest needs at least one FILE");
  CTermSession session(options);
  if (!session.Start(false)) return ExitFailed;
  bool ok = true;
  // Digest sets ok to false on a failure, and its lines are printed either way.
  for (const std::string& line : session.App().Digest(files, ok)) std::printf("%s\n", line.c_str());
  return ok ? ExitOk : ExitFailed;
}

int RunLogfile(const SessionOptions& options) {
  // The log is read without starting the app; the session only supplies the log and its path.
  CTermSession session(options);
  std::string bytes;
  if (uint32_t error = session.Log().ReadContent(bytes)) {
    fmt::fprintf(stderr, "error: %s: %s\n", Utf8FromPath(session.Log().GetPath()), GetErrorText(error));
    return ExitFailed;
  }
  // Written raw rather than through printf, so the log's bytes go out unchanged, including any
  // zero bytes or percent signs.
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  return ExitOk;
}

namespace {

int SetupShow(CTermSession& session) {
  CTabulonixApp& app = session.App();
  const CSetup& setup = app.Setup();
  const std::string& path = Utf8FromPath(app.Document().GetPath());
  std::printf("%-26s %s\n", "Setup document", path.empty() ? "(none; name one with --setup FILE.tsu)" : path.c_str());
  for (const std::string& name : CSetupModel::FieldNames())
    std::printf("%-26s %s\n", name.c_str(), CSetupModel::GetByName(setup, name).c_str());
  // The password itself is never printed, only whether one is set.
  std::printf("%-26s %s\n", "FtpPassword", setup.FtpPassword.empty() ? "not set" : "set");
  std::printf("%-26s %d\n", "IsBridgeWebs", setup.IsBridgeWebs() ? 1 : 0);
  // Read-only: when the index last went up completely.
  std::printf("%-26s %s\n", "LastPublishTime",
              setup.LastPublishTime ? FormatLocalTime(setup.LastPublishTime, "%Y-%m-%d %H:%M:%S").c_str() : "0");
  return ExitOk;
}

int SetupSet(CTermSession& session, const Args& assignments) {
  if (assignments.empty()) return UsageError("setup set needs NAME=VALUE arguments");
  CTabulonixApp& app = session.App();
  CSetupModel model(app.Setup(), 0);
  for (const std::string& a : assignments) {
    // Split at the first "=", e.g. "Host=a=b" sets Host to "a=b" and "Host=" sets it empty; "=b"
    // is rejected because the name would be empty.
    const size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) return UsageError(fmt::format("'{}' is not NAME=VALUE", a));
    std::string error;
    // The first bad assignment stops the command before ApplySetup, so none of the assignments are
    // applied.
    if (!model.SetByName(a.substr(0, eq), a.substr(eq + 1), error)) {
      std::fprintf(stderr, "error: %s\n", error.c_str());
      return ExitFailed;
    }
  }
  bool saved = true;
  const int changes = app.ApplySetup(model, &saved);
  // No changes is not an error; the status depends only on whether the save succeeded.
  if (changes == 0) std::fprintf(stderr, "Setup: no changes\n");
  return saved ? ExitOk : ExitFailed;
}

int SetupPassword(CTermSession& session) {
  CTabulonixApp& app = session.App();
  CSetupModel model(app.Setup(), 0);
  std::string first, second;
  // On a terminal the prompts go to stderr and the password is asked twice; from a pipe a single
  // line is read with no confirmation.
  const bool terminal = StdinIsTerminal();
  if (terminal) std::fprintf(stderr, "New FTP password: ");
  bool read = ReadStdinLine(first, false);
  if (terminal) std::fputc('\n', stderr);
  if (read && terminal) {
    std::fprintf(stderr, "Again: ");
    read = ReadStdinLine(second, false);
    std::fputc('\n', stderr);
    if (read && second != first) {
      WipeString(first);
      WipeString(second);
      std::fprintf(stderr, "error: the passwords do not match; nothing changed\n");
      return ExitFailed;
    }
  }
  // The second copy is wiped on every path that continues past this point.
  WipeString(second);
  if (!read) {
    std::fprintf(stderr, "error: no password given on standard input; nothing changed\n");
    return ExitFailed;
  }
  model.Password = first;
  // An empty line is accepted and passed on as an empty password, and the protection check below
  // is skipped.
  const bool wanted = !first.empty();
  WipeString(first);
  bool saved = true;
  app.ApplySetup(model, &saved);
  // ApplySetup leaves FtpPassword empty when the protection fails, which is how that failure is
  // seen here.
  if (wanted && app.Setup().FtpPassword.empty()) {
    // The protection failed (reported above): the password is not kept.
    std::fprintf(stderr, "error: the FTP password could not be protected; it was not kept\n");
    return ExitFailed;
  }
  return saved ? ExitOk : ExitFailed;
}

// One line per step; the detail's own "Check ..." lines give way to the step's Fix.
std::string StepLine(const SetupTestStep& step) {
  std::string detail, line;
  // The loop runs one step past the end, so a last line with no trailing newline is still flushed.
  // Example: detail "Connected.\nCheck the host." with Fix "Set Host" gives "Name: result -
  // Connected. -> Set Host".
  for (size_t i = 0; i <= step.Detail.size(); ++i) {
    if (i < step.Detail.size() && step.Detail[i] != '\n') {
      line += step.Detail[i];
      continue;
    }
    // "Check ..." lines are dropped only when there is a Fix to take their place; blank lines are
    // always dropped.
    if (!line.empty() && !(line.starts_with("Check ") && !step.Fix.empty())) {
      if (!detail.empty()) detail += " ";
      detail += line;
    }
    line.clear();
  }
  std::string out = fmt::format("{}: {}", step.Name, OutcomeText(step.Result));
  if (!detail.empty()) out += " - " + detail;
  if (!step.Fix.empty()) out += " -> " + step.Fix;
  return out;
}

int SetupTest(CTermSession& session) {
  std::vector<SetupTestStep> steps;
  // Each step is printed and flushed as soon as it finishes, so the user sees progress while
  // slower steps such as a login are still running.
  const bool ok = TestSetup(session.Svc(), session.App().Setup(), steps, [](const SetupTestStep& step) {
    std::printf("%s\n", StepLine(step).c_str());
    std::fflush(stdout);
  });
  std::printf("%s\n", ok ? "Setup test: every step passed; nothing was uploaded."
                         : "Setup test: a step failed (see above); nothing was uploaded.");
  return CTermSession::Finish(ok ? ExitOk : ExitFailed);
}

}  // namespace

int RunSetup(const SessionOptions& options, const Args& args) {
  if (args.empty()) return UsageError("setup needs show, set, password or test");
  const std::string& sub = args.front();
  if (sub != "show" && sub != "set" && sub != "password" && sub != "test")
    return UsageError("unknown setup command '" + sub + "'");
  // Only set takes arguments after the subcommand.
  if (sub != "set" && args.size() > 1) return UsageError("setup " + sub + " takes no arguments");
  SessionOptions opts = options;
  // Changing the setup of a document that does not exist yet makes it.
  opts.CreateSetupFile = sub == "set" || sub == "password";
  CTermSession session(opts);
  if (!session.Start(false)) return ExitFailed;
  if (sub == "show") return SetupShow(session);
  if (sub == "set") return SetupSet(session, Args(args.begin() + 1, args.end()));
  if (sub == "test") return SetupTest(session);
  // After the checks above, password is the only subcommand left.
  return SetupPassword(session);
}

int RunIndexCommand(const SessionOptions& options, const std::string& command, const Args& args) {
  if (!args.empty()) return UsageError(fmt::format("{} takes no arguments", command));
  CTermSession session(options);
  if (!session.Start(false)) return ExitFailed;
  CTabulonixApp& app = session.App();
  // BridgeWebs mode is rejected before any index work starts.
  if (app.Setup().IsBridgeWebs()) {
    std::fprintf(stderr, "error: %s is not available in BridgeWebs mode\n", command.c_str());
    return ExitFailed;
  }
  bool ok = false;
  // Any command name other than the two checked here runs the create-and-publish branch, so the
  // caller must pass only the index commands.
  if (command == "index-website")
    ok = app.IndexWebsite();
  else if (command == "create-index")
    ok = app.CreateIndex();
  else
    // The index made by an earlier run is not known to this one: make it again, then publish
    // every page.
    ok = app.CreateIndex() && app.PublishIndex(true);
  // Where the desktop program would show the index, the terminal names it.
  if (ok && command != "index-website" && !session.LastPage().empty()) std::printf("%s\n", session.LastPage().c_str());
  return CTermSession::Finish(ok ? ExitOk : ExitFailed);
}

int RunHelp(const Args& args) {
  // Takes no argument or one topic.
  if (args.size() > 1) return UsageError("help takes one TOPIC");
  const std::filesystem::path guide = FindGuide();
  std::string html;
  if (guide.empty()) {
    std::fprintf(stderr, "error: the user's guide (%s) was not found beside the program or in share/tabulonix/guide\n",
                 kGuideFileName);
    return ExitFailed;
  }
  if (uint32_t error = ReadWholeFile(guide, html)) {
    fmt::fprintf(stderr, "error: %s: %s\n", guide.string(), GetErrorText(error));
    return ExitFailed;
  }
  const std::vector<GuideTopic> topics = GuideTopics(html);
  // The same list goes to stdout when no topic is given and to stderr after an unknown topic.
  auto list = [&](FILE* to) {
    for (const GuideTopic& t : topics) fmt::fprintf(to, "  %-18s %s\n", t.Id, t.Title);
  };
  if (args.empty()) {
    std::printf("Topics of the user's guide (tabulonix-cli help TOPIC prints one):\n");
    list(stdout);
    fmt::printf("\nThe whole guide, for a web browser: %s\n", guide.string());
    return ExitOk;
  }
  const std::string text = GuideSectionText(html, args.front());
  // An empty section means the topic is unknown, which is a usage error rather than a failure.
  if (text.empty()) {
    std::fprintf(stderr, "tabulonix-cli: no help topic '%s'; the topics are:\n", args.front().c_str());
    list(stderr);
    return ExitUsage;
  }
  std::fputs(text.c_str(), stdout);
  return ExitOk;
}

}  // namespace tx::term
