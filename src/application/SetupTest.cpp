/*
 * Tests the website settings without writing: the score file template and index template are
 * fetched and their marker lines counted, then an FTP login is made, the score file folder entered
 * and listed. Each step becomes a SetupTestStep with an outcome, a detail and a suggested fix, is
 * logged, and is handed to an optional callback as soon as it ends; a step that cannot run because
 * an earlier one failed is added as skipped. The steps run with a UI wrapper that keeps OK-only
 * messages instead of showing them, so the messages a failed step produced can become that step's
 * detail, while trust questions still reach the scorer.
 */
#include "application/SetupTest.h"

#include <fmt/format.h>

#include <string_view>

#include "log/Logfile.h"
#include "net/UrlFetch.h"
#include "net/ftp/FTPWorker.h"
#include "net/ftp/FtpSettings.h"
#include "posting/PostContext.h"
#include "records/Setup.h"
#include "site/CreateIndexPage.h"
#include "site/IndexContext.h"
#include "site/TemplateFile.h"
#include "status/Services.h"
#include "status/StatusChannel.h"
#include "status/Ui.h"

namespace tx {

namespace {

using Outcome = SetupTestStep::Outcome;

// Keeps the messages of the steps for the report; a question (trust a certificate) still goes
// to the scorer, since only the scorer can answer it.
class CKeepMessagesUi : public IUi {
 public:
  // Holds a reference to the real UI, which must outlive this wrapper.
  explicit CKeepMessagesUi(IUi& real) : real_(real) {}
  MbAnswer MessageBox(const std::string& text, MbIcon icon, MbButtons buttons, int defaultButton) override {
    // Anything with more than an OK button is a question and is passed through; only plain
    // messages are kept, joined by newlines, and answered with Ok.
    if (buttons != MbButtons::Ok) return real_.MessageBox(text, icon, buttons, defaultButton);
    if (!kept_.empty()) kept_ += "\n";
    kept_ += text;
    return MbAnswer::Ok;
  }
  bool AskTrustCertificate(const CertificateQuestion& question) override { return real_.AskTrustCertificate(question); }
  bool AskTrustHostKey(const HostKeyQuestion& question) override { return real_.AskTrustHostKey(question); }
  // The messages since the last call, with line breaks as "\n" and no blank lines.
  std::string Take() {
    // Carriage returns are dropped first, so "\r\n" breaks count as single newlines.
    std::string text;
    for (char c : kept_)
      if (c != '\r') text += c;
    kept_.clear();
    std::string out;
    // A newline is dropped when nothing has been kept yet or the previous character is a newline,
    // and trailing newlines are trimmed after: "\nA\n\nB\n" becomes "A\nB".
    for (size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\n' && (out.empty() || out.back() == '\n'))) out += text[i];
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

 private:
  IUi& real_;
  std::string kept_;
};

// Strips the "url: " prefix the fetch error may carry, since the detail already names the URL:
// with url "U", "U: timed out" becomes "timed out"; any other text is returned unchanged.
std::string WithoutPrefix(std::string error, const std::string& url) {
  if (error.starts_with(url + ": ")) error.erase(0, url.size() + 2);
  return error;
}

// One template: fetched and its marker lines counted. fields names what makes up its address.
SetupTestStep TestTemplate(Services& svc, const std::string& name, const std::string& url, const std::string& fields,
                           bool index) {
  // The step starts as Failed, so each early return only has to fill in Detail and Fix.
  SetupTestStep step{name, Outcome::Failed, {}, {}};
  svc.Status.SendStatus(
      fmt::format("Testing: downloading the {}", name == "Index template" ? "index template" : "score file template"));
  std::string body, error;
  // An empty error text after a failed fetch is reported as "canceled".
  if (!Succeeded(GetURL(svc, url, body, &error))) {
    error = WithoutPrefix(error, url);
    step.Detail = fmt::format("Cannot download {}: {}", url, error.empty() ? "canceled" : error);
    // A server that answered (404 and the like) was reached: the file name is the usual fault.
    step.Fix = error.find("HTTP Status=") != std::string::npos
                   ? fmt::format("Check {} in Setup > Website.", fields)
                   : "Check Website URL in Setup > Website and this computer's network connection.";
    return step;
  }
  // Marker lines are counted with the index or insert test; end markers are counted on any line
  // containing them and only mentioned in the detail, never required.
  int markers = 0, ends = 0;
  for (std::string_view line : SplitTemplateLines(body)) {
    if (index ? IsIndexMarkerLine(line) : IsInsertMarkerLine(line)) ++markers;
    if (line.find(index ? kIndexEndMarker : kInsertEndMarker) != std::string_view::npos) ++ends;
  }
  const std::string_view marker = index ? kIndexMarker : kInsertMarker;
  // The score file template needs exactly one marker line; the index template needs at least one
  // and may have more.
  if (markers == 0 || (!index && markers > 1)) {
    step.Detail = markers == 0 ? fmt::format("{} has no line that holds only the marker {}", url, marker)
                               : fmt::format("{} has {} lines with the marker {}; a posting needs exactly one", url,
                                             markers, marker);
    step.Fix =
        fmt::format("Put {} on a line of its own in the template, or check {} in Setup > Website.", marker, fields);
    return step;
  }
  step.Result = Outcome::Ok;
  step.Detail =
      fmt::format("{} ({} bytes): marker {} found{}", url, body.size(), marker, ends ? ", with its end marker" : "");
  return step;
}

void Skip(std::vector<SetupTestStep>& steps, const std::function<void(const SetupTestStep&)>& onStep,
          const std::string& name, const std::string& why) {
  // The skipped step is logged by neither Skip nor its callers, unlike steps added through
  // TestSetup's add.
  steps.push_back({name, Outcome::Skipped, why, {}});
  if (onStep) onStep(steps.back());
}

}  // namespace

const char* OutcomeText(SetupTestStep::Outcome outcome) {
  switch (outcome) {
    case Outcome::Ok: return "OK";
    case Outcome::Failed: return "FAILED";
    case Outcome::Skipped: return "skipped";
  }
  // Reached only for a value outside the three outcomes.
  return "";
}

bool TestSetup(Services& services, const CSetup& setup, std::vector<SetupTestStep>& steps,
               const std::function<void(const SetupTestStep&)>& onStep) {
  steps.clear();
  // Log, status and profile stay the caller's; only the UI is swapped, so every step's messages
  // are kept for the report.
  CKeepMessagesUi ui(services.Ui);
  Services svc{services.Log, services.Status, ui, services.Profile};
  // Each step goes through here: a failure with no detail gets "failed", and the step is logged
  // before the callback sees it.
  auto add = [&](SetupTestStep step) {
    if (step.Result == Outcome::Failed && step.Detail.empty()) step.Detail = "failed";
    services.Log.Printf("Setup test: %s: %s: %s\n", step.Name, OutcomeText(step.Result), step.Detail);
    steps.push_back(std::move(step));
    if (onStep) onStep(steps.back());
  };
  services.Log.Write("Setup test started (nothing is uploaded)\n");
  // BridgeWebs has nothing to test, so the run ends with one skipped step and counts as passed.
  if (setup.IsBridgeWebs()) {
    add({"BridgeWebs mode",
         Outcome::Skipped,
         "Results go to the BridgeWebs service: there are no templates and no FTP folder to test.",
         {}});
    return true;
  }

  // The two templates, as a posting and Create Index fetch them.
  if (setup.WebsiteUrl.empty()) {
    // Without a Website URL neither template can be fetched; the index template is skipped rather
    // than failed, so only the missing URL is reported as a failure.
    add({"Score file template", Outcome::Failed, "Website URL is empty", "Enter Website URL in Setup > Website."});
    Skip(steps, onStep, "Index template", "needs the Website URL");
  } else {
    if (setup.ScoreFileTemplateFilename.empty()) {
      add({"Score file template", Outcome::Failed, "Score File Template Filename is empty",
           "Enter Score File Template Filename in Setup > Website."});
    } else {
      std::string url = setup.WebsiteUrl;
      // The score file template lives in the score file directory, while the index template is
      // joined straight onto the Website URL.
      AppendUrlPath(url, setup.WebsiteScoreFileDirectory);
      AppendUrlPath(url, setup.ScoreFileTemplateFilename);
      add(TestTemplate(svc, "Score file template", url,
                       "Score File Template Filename and Score File Directory (on the website)", false));
    }
    if (setup.IndexTemplateFilename.empty()) {
      add({"Index template", Outcome::Failed, "Index Template Filename is empty",
           "Enter Index Template Filename in Setup > Website."});
    } else {
      add(TestTemplate(svc, "Index template", JoinSiteUrl(setup.WebsiteUrl, setup.IndexTemplateFilename),
                       "Index Template Filename", true));
    }
    (void)ui.Take();
  }

  // The login and the score file folder, as a posting reaches them; nothing is written.
  const char* kLogin = "FTP login";
  // All three FTP steps are added on every path, as Ok, Failed or Skipped, so the list always has
  // the same names.
  const char* kFolder = "Score file folder";
  const char* kList = "List score file folder";
  if (setup.FtpServer.empty() || setup.FtpUser.empty()) {
    add({kLogin, Outcome::Failed, setup.FtpServer.empty() ? "FTP Server is empty" : "FTP User is empty",
         setup.FtpServer.empty() ? "Enter FTP Server in Setup > FTP." : "Enter FTP User in Setup > FTP."});
    Skip(steps, onStep, kFolder, "needs a login");
    Skip(steps, onStep, kList, "needs a login");
  } else if (setup.FtpPassword.empty()) {
    add({kLogin, Outcome::Failed, "FTP Password is not set", "Enter FTP Password in Setup > FTP."});
    Skip(steps, onStep, kFolder, "needs a login");
    Skip(steps, onStep, kList, "needs a login");
  } else {
    // Built only once server, user and password are known to be set.
    CFTPWorker worker(svc, FtpSettingsFromSetup(setup));
    svc.Status.SendStatus("Testing: logging in");
    if (!worker.Login()) {
      // The template steps' messages were already taken and discarded, so the detail holds only
      // what the login attempt showed.
      SetupTestStep step{kLogin, Outcome::Failed, ui.Take(), {}};
      // The stop reason picks the field to check: a refused login points at user and password, an
      // unreachable server at the server and the network.
      switch (worker.RunStop()) {
        case FtpStop::LoginRefused: step.Fix = "Check FTP User and FTP Password in Setup > FTP."; break;
        case FtpStop::NoPassword: step.Fix = "Enter the FTP Password again in Setup > FTP."; break;
        case FtpStop::Unreachable:
          step.Fix = "Check FTP Server in Setup > FTP and this computer's network connection.";
          break;
        // An empty transcript points the fix at the server alone; otherwise the FTP Directory is
        // named too.
        default:
          // Logged in, but the FTP Directory could not be entered, or the certificate refused.
          step.Fix = worker.Transcript().empty() ? "Check FTP Server in Setup > FTP."
                                                 : "Check FTP Server and FTP Directory in Setup > FTP.";
          break;
      }
      if (step.Detail.empty()) step.Detail = "the login did not succeed";
      add(std::move(step));
      Skip(steps, onStep, kFolder, "needs a login");
      Skip(steps, onStep, kList, "needs a login");
    } else {
      add({kLogin,
           Outcome::Ok,
           fmt::format("logged in to {} as {}, in {}", setup.FtpServer, setup.FtpUser, worker.CurrentDirectory()),
           {}});
      bool inFolder = true;
      if (!setup.WebsiteScoreFileDirectory.empty()) {
        // SetCurrentDirectory signals success with a non-zero value.
        inFolder = worker.SetCurrentDirectory(setup.WebsiteScoreFileDirectory) != 0;
        if (inFolder) {
          add({kFolder, Outcome::Ok, worker.CurrentDirectory(), {}});
        } else {
          // The messages from the failed change of folder are appended after a colon, or left out
          // when there were none.
          std::string why = ui.Take();
          add({kFolder, Outcome::Failed,
               fmt::format("Cannot change to the folder {}{}{}", setup.WebsiteScoreFileDirectory,
                           why.empty() ? "" : ": ", why),
               "Check Score File Directory (on the website) in Setup > Website and FTP Directory in Setup > FTP. "
               "A posting makes a missing folder; a test does not."});
        }
      } else {
        // With no Score File Directory the login folder is the score file folder, so this step
        // passes without a change of folder.
        add({kFolder,
             Outcome::Ok,
             worker.CurrentDirectory() + " (Score File Directory is empty: the login folder)",
             {}});
      }
      if (inFolder) {
        std::vector<std::string> names;
        // A listing that succeeds reports only the count of names, with "name" made plural unless
        // the count is 1.
        if (worker.ListCurrentDirectory(names)) {
          add({kList, Outcome::Ok, fmt::format("{} name{}", names.size(), names.size() == 1 ? "" : "s"), {}});
        } else {
          std::string why = ui.Take();
          add({kList, Outcome::Failed, why.empty() ? "the folder could not be listed" : why,
               "Check FTP passive mode in Setup > FTP, and the firewall between here and the server."});
        }
      } else {
        Skip(steps, onStep, kList, "needs the folder");
      }
      // Disconnected on every path that logged in, whether the folder and listing steps passed or
      // not.
      worker.Disconnect();
    }
  }
  (void)ui.Take();
  // Skipped steps do not count against the result; only a Failed step makes it false.
  bool ok = true;
  for (const SetupTestStep& s : steps)
    if (s.Result == Outcome::Failed) ok = false;
  services.Log.Printf("Setup test ended: %s\n", ok ? "all steps passed" : "a step failed");
  // The final status goes out on the caller's status channel, the same one the steps used.
  svc.Status.SendStatus(ok ? "Setup test: all steps passed" : "Setup test: a step failed");
  return ok;
}

}  // namespace tx
