// tabulonix-cli: the program's commands on a terminal.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/printf.h>

#include "apps/cli/TermCommands.h"
#include "platform/Errors.h"
#include "platform/Terminal.h"
#include "platform/Utf8Path.h"
#include "platform/Version.h"

namespace {

// The exit statuses listed here match ExitStatus, and 129 and 143 match the 128 + signal number
// that Finish and StoppedStatus report.
const char* kUsage =
    "usage: tabulonix-cli [OPTIONS] COMMAND [ARGS...]\n"
    "\n"
    "Commands:\n"
    "  post                 Post Games: post the new score files of the score file directory\n"
    "  post FILE...         post the named score files\n"
    "  repost               list every score file newer than the cut-off, posted or not\n"
    "  post|repost ... --dry-run\n"
    "                       a preview: everything a posting does on this computer (questions,\n"
    "                       merged pages, index pages), then a list of the files it would upload,\n"
    "                       replace and remove; nothing is uploaded, removed or recorded\n"
    "  digest FILE...       each file's content digest and what the upload history holds for it\n"
    "  setup show           every setup field and flag (the password only as set or not set)\n"
    "  setup set NAME=VALUE...  change setup fields and flags (times as \"YYYY-MM-DD HH:MM:SS\")\n"
    "  setup password       read a new FTP password from standard input (no echo) and keep it\n"
    "  setup test           try the setup: fetch both templates and find their markers, log in,\n"
    "                       enter the score file folder and list it (nothing is uploaded)\n"
    "  index-website        rebuild the index data from the pages on the website\n"
    "  create-index         make the index pages in the staging directory\n"
    "  publish-index        make the index pages and upload every one\n"
    "  history [--sort COLUMN]... [--reverse] [--csv] [--wide]\n"
    "                       the upload history (COLUMN: a heading such as Size, or its number;\n"
    "                       a second --sort is a second click on a heading)\n"
    "  history add [FILE...] [--all]\n"
    "                       declare new score files posted by hand (unnamed files are chosen\n"
    "                       in the list, or all of them with --all)\n"
    "  history remove [--sort COLUMN]... [--reverse] ROW...\n"
    "                       remove records, numbered as the last 'history' listed them\n"
    "                       (or in the order given)\n"
    "  erase-history [--yes]  empty the upload history\n"
    "  logfile              print the logfile\n"
    "  help [TOPIC]         the user's guide: its topics, or one of them as text\n"
    "\n"
    "Options:\n"
    "  --setup FILE.tsu     the setup document to use (it must exist, except for 'setup set'\n"
    "                       and 'setup password', which make it); without it, the last one used\n"
    "  --post-anyway=yes|all|no|cancel\n"
    "                       the answer to \"post anyway?\" questions (default: ask, or no)\n"
    "  --convert            convert an older setup document without asking\n"
    "  --import             import the previous version's setup without asking\n"
    "  --interactive        read answers from standard input even when it is not a terminal;\n"
    "                       once it ends, questions take their answers without a terminal\n"
    "  --replace-pages      replace a page that holds another score file's results without\n"
    "                       asking (default: ask, or no)\n"
    "  --trust-certificate[=FINGERPRINT]\n"
    "                       trust an ftps:// server's certificate that does not verify (only\n"
    "                       the one with this SHA-256 fingerprint when given) and remember it;\n"
    "                       without it the question is asked, or answered No\n"
    "  --trust-host-key[=FINGERPRINT]\n"
    "                       trust an sftp:// server's host key not trusted before (only the\n"
    "                       one with this fingerprint, SHA256:..., when given) and remember it;\n"
    "                       without it the question is asked, or answered No\n"
    "  --wide               tables with every column and uncut texts (by default they fit\n"
    "                       the terminal: COLUMNS, or 80 characters)\n"
    "  --help               show this help (COMMAND --help shows that command's help)\n"
    "  --version            show the program's version\n"
    "\n"
    "Exit status: 0 done, 1 something failed, 2 canceled (Ctrl-C), 64 usage error,\n"
    "129 ended by a hang-up, 143 ended by a termination request.\n";

// Each command's own help, shown by `COMMAND --help` (or -h) anywhere after the command.
struct CommandHelp {
  // This is compared exactly with the command word from the command line.
  const char* Command;
  const char* Text;
};

// Every command main dispatches has an entry. An unknown command has none, so "COMMAND --help" for
// it ends as an unknown command.
const CommandHelp kCommandHelp[] = {
    {"post",
     "usage: tabulonix-cli [OPTIONS] post [FILE...] [--dry-run]\n"
     "\n"
     "Post Games: convert and upload the new score files of the score file directory (those\n"
     "modified after the cut-off and not yet in the upload history), then update the results\n"
     "index. With FILEs, post exactly those score files.\n"
     "\n"
     "--dry-run: a preview. Everything happens on this computer as in a posting (the questions,\n"
     "the merged pages, the index pages), and the server is read, but nothing is uploaded,\n"
     "removed or recorded; then the files that would be uploaded (new or replacing one on the\n"
     "server), the remote files that would be removed, the index pages and the questions asked\n"
     "are listed, and the folder that keeps the merged pages under their remote paths is named.\n"
     "\n"
     "Options that apply: --setup, --post-anyway, --replace-pages, --trust-certificate, --trust-host-key,\n"
     "--interactive, --wide (see tabulonix-cli --help).\n"},
    {"repost",
     "usage: tabulonix-cli [OPTIONS] repost [--dry-run]\n"
     "\n"
     "List every score file newer than the cut-off, posted or not, to choose which to post again.\n"
     "--dry-run: a preview, as for post.\n"},
    {"digest",
     "usage: tabulonix-cli [OPTIONS] digest FILE...\n"
     "\n"
     "Print each file's content digest and what the upload history holds for it.\n"
     "Nothing is uploaded or changed.\n"},
    {"setup",
     "usage: tabulonix-cli [OPTIONS] setup show\n"
     "       tabulonix-cli [OPTIONS] setup set NAME=VALUE...\n"
     "       tabulonix-cli [OPTIONS] setup password\n"
     "       tabulonix-cli [OPTIONS] setup test\n"
     "\n"
     "show      print every setup field and flag (the password only as set or not set)\n"
     "set       change setup fields and flags; NAME is a field as 'setup show' lists it,\n"
     "          times as \"YYYY-MM-DD HH:MM:SS\"; the setup document is made if it does not exist\n"
     "password  read a new FTP password from standard input (no echo on a terminal) and keep it\n"
     "test      try the setup as a posting would, step by step: download the score file template\n"
     "          and the index template and find their markers, log in to the FTP server, change\n"
     "          to the score file folder and list it. Each step prints one line with its result\n"
     "          and, when it failed, the setup field to check. Nothing is uploaded, removed or\n"
     "          saved; the exit status is 1 when a step failed.\n"
     "\n"
     "--setup FILE.tsu names the setup document; without it, the last one used.\n"},
    {"index-website",
     "usage: tabulonix-cli [OPTIONS] index-website\n"
     "\n"
     "Rebuild the index data from the result pages on the website (not in BridgeWebs mode).\n"},
    {"create-index",
     "usage: tabulonix-cli [OPTIONS] create-index\n"
     "\n"
     "Make the index pages in the staging directory and print where the first one is.\n"
     "Nothing is uploaded (not in BridgeWebs mode).\n"},
    {"publish-index",
     "usage: tabulonix-cli [OPTIONS] publish-index\n"
     "\n"
     "Make the index pages and upload every one of them (not in BridgeWebs mode).\n"},
    {"history",
     "usage: tabulonix-cli [OPTIONS] history [--sort COLUMN]... [--reverse] [--csv] [--wide]\n"
     "       tabulonix-cli [OPTIONS] history add [FILE...] [--all]\n"
     "       tabulonix-cli [OPTIONS] history remove [--sort COLUMN]... [--reverse] ROW...\n"
     "\n"
     "history         list the upload history; COLUMN is a heading such as Size, or its\n"
     "                number; a second --sort is a second click on a heading; --csv prints\n"
     "                comma-separated values; the table shows the event, session, section,\n"
     "                date, posting time and web page (and the sort column) cut to fit the\n"
     "                terminal; --wide shows every column, uncut\n"
     "history add     declare new score files posted by hand (unnamed files are chosen in the\n"
     "                list, or all of them with --all)\n"
     "history remove  remove records, numbered as the last 'history' listed them (or in the\n"
     "                order the --sort and --reverse options given here make)\n"},
    {"erase-history",
     "usage: tabulonix-cli [OPTIONS] erase-history [--yes]\n"
     "\n"
     "Empty the upload history. It asks first; --yes answers for a run where no one can be asked.\n"},
    {"logfile",
     "usage: tabulonix-cli [OPTIONS] logfile\n"
     "\n"
     "Print the logfile.\n"},
    {"help",
     "usage: tabulonix-cli [OPTIONS] help [TOPIC]\n"
     "\n"
     "Without TOPIC, list the topics of the user's guide; with it, print that part of the guide\n"
     "(the same text the desktop program shows for its Help buttons). tabulonix-cli --help shows\n"
     "the commands and options.\n"},
};

// The search is linear; null means no such command.
const char* FindCommandHelp(const std::string& command) {
  for (const CommandHelp& h : kCommandHelp)
    if (command == h.Command) return h.Text;
  return nullptr;
}

// This matches only "NAME=VALUE", with '=' directly after the name. "--setup" alone and
// "--setupx=1" return false, while "--setup=" is accepted with an empty value.
bool TakeValue(const std::string& arg, const char* name, std::string& value) {
  const size_t n = std::strlen(name);
  if (arg.compare(0, n, name) != 0 || arg.size() <= n || arg[n] != '=') return false;
  value = arg.substr(n + 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tx::term;
  SessionOptions options;
  std::vector<std::string> args = tx::ProgramArguments(argc, argv);
  size_t i = 0;
  // Options are read only up to the first argument that does not start with "--", which is taken
  // as the command; the arguments after it are left to that command.
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    const std::string& arg = args[i];
    std::string value;
    // --help prints the usage and ends at once, before any later option or the command is checked.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return ExitOk;
    }
    if (arg == "--version") {
      fmt::printf("Tabulonix Version %s\n", tx::FormatProductVersion(tx::OwnProductVersion()));
      return ExitOk;
    }
    // When --setup is the last argument, neither form applies and it ends as an unknown option.
    if (arg == "--setup" && i + 1 < args.size()) {
      options.SetupFile = tx::PathFromUtf8(args[++i]);
    } else if (TakeValue(arg, "--setup", value)) {
      options.SetupFile = tx::PathFromUtf8(value);
    } else if (TakeValue(arg, "--post-anyway", value)) {
      // Only the four lower-case words are accepted; anything else, including an empty value, is a
      // usage error.
      if (value == "yes")
        options.Term.PostAnyway = tx::PostAnywayAnswer::Yes;
      else if (value == "all")
        options.Term.PostAnyway = tx::PostAnywayAnswer::YesToAll;
      else if (value == "no")
        options.Term.PostAnyway = tx::PostAnywayAnswer::No;
      else if (value == "cancel")
        options.Term.PostAnyway = tx::PostAnywayAnswer::Cancel;
      else
        return UsageError("--post-anyway takes yes, all, no or cancel");
    } else if (arg == "--dry-run") {
      // Taken up with the command below.
    } else if (arg == "--wide") {
      options.Term.Wide = true;
    } else if (arg == "--convert") {
      options.Term.Convert = true;
    } else if (arg == "--import") {
      options.Term.Import = true;
    } else if (arg == "--interactive") {
      options.Term.Interactive = true;
    } else if (arg == "--replace-pages") {
      options.Term.ReplacePages = true;
    } else if (arg == "--trust-certificate") {
      options.Term.TrustCertificate = true;
    } else if (TakeValue(arg, "--trust-certificate", value)) {
      // Only hex digits of either case and colons are allowed, with at least 64 characters: a
      // SHA-256 digest is 64 hex digits, or 95 characters with colons.
      if (value.find_first_not_of("0123456789abcdefABCDEF:") != std::string::npos || value.size() < 64)
        return UsageError("--trust-certificate takes a SHA-256 fingerprint such as AB:CD:...");
      options.Term.TrustCertificate = true;
      options.Term.TrustFingerprint = value;
    } else if (arg == "--trust-host-key") {
      options.Term.TrustHostKey = true;
    } else if (TakeValue(arg, "--trust-host-key", value)) {
      // The "SHA256:" prefix is optional and is removed only for this check; the stored value
      // keeps what was typed. An unpadded base64 SHA-256 digest is 43 characters long.
      std::string digest = value.rfind("SHA256:", 0) == 0 ? value.substr(7) : value;
      if (digest.size() < 43 ||
          digest.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
              std::string::npos)
        return UsageError(
            "--trust-host-key takes a SHA-256 fingerprint such as SHA256:nThbg6kXUpJWGl7E1IGOCspRomTxdCARLviKw6E5SY8");
      options.Term.TrustHostKey = true;
      options.Term.TrustHostKeyFingerprint = value;
    } else {
      // This also catches a value option given without its value, such as a bare --post-anyway.
      return UsageError("unknown option '" + arg + "'");
    }
  }
  // Options with no command after them are a usage error.
  if (i >= args.size()) return UsageError("no command given");
  const std::string command = args[i];
  Args rest(args.begin() + long(i) + 1, args.end());
  // --dry-run may stand anywhere after post or repost (or before the command).
  bool dryRun = std::find(args.begin(), args.begin() + long(i), "--dry-run") != args.begin() + long(i);
  if (command == "post" || command == "repost") {
    // Every --dry-run after post or repost is removed wherever it stands: "post a b --dry-run"
    // leaves rest as a and b, with dryRun set.
    const auto kept = std::remove(rest.begin(), rest.end(), std::string("--dry-run"));
    dryRun = dryRun || kept != rest.end();
    rest.erase(kept, rest.end());
  } else if (dryRun) {
    return UsageError("--dry-run is for post and repost");
  }
  // --wide may stand after the commands that print tables too.
  if (command == "post" || command == "repost" || command == "history") {
    const auto kept = std::remove(rest.begin(), rest.end(), std::string("--wide"));
    // --wide counts either before the command or anywhere in its arguments.
    options.Term.Wide = options.Term.Wide || kept != rest.end();
    rest.erase(kept, rest.end());
  }
  // A request for help never runs the command.
  if (const char* help = FindCommandHelp(command)) {
    for (const std::string& a : rest)
      if (a == "--help" || a == "-h") {
        std::fputs(help, stdout);
        return ExitOk;
      }
  }
  try {
    if (command == "help") return RunHelp(rest);
    if (command == "post") return RunPost(options, rest, false, dryRun);
    if (command == "repost") {
      // A --dry-run has already been removed, so "repost --dry-run" passes this check.
      if (!rest.empty()) return UsageError("repost takes no arguments");
      return RunPost(options, rest, true, dryRun);
    }
    if (command == "digest") return RunDigest(options, rest);
    if (command == "setup") return RunSetup(options, rest);
    if (command == "logfile") {
      if (!rest.empty()) return UsageError("logfile takes no arguments");
      return RunLogfile(options);
    }
    // The three index commands share one runner, which is told which of them was given.
    if (command == "index-website" || command == "create-index" || command == "publish-index")
      return RunIndexCommand(options, command, rest);
    if (command == "history") return RunHistory(options, rest);
    if (command == "erase-history") return RunEraseHistory(options, rest);
  } catch (const tx::QuietAbort&) {
    return ExitFailed;
  } catch (const std::exception& e) {
    fmt::fprintf(stderr, "error: %s\n", e.what());
    return ExitFailed;
  }
  // This is reached only when no command name matched, because every matched branch returns.
  return UsageError("unknown command '" + command + "'");
}
