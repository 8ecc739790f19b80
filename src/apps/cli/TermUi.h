#pragma once
// The terminal's side of the program: message boxes and questions on standard error and
// standard input, the status line as lines on standard error, and Ctrl-C as the Cancel command.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "status/StatusSink.h"
#include "status/Ui.h"

namespace tx {
struct CSetup;
}

namespace tx::term {

struct TermOptions {
  // The post-anyway answer given without asking; unset: ask, or No when nobody can be asked.
  std::optional<PostAnywayAnswer> PostAnyway;
  bool Convert = false;       // agree to convert an older setup document
  bool Import = false;        // agree to import the previous version's setup
  bool Interactive = false;   // read answers from standard input even when it is no terminal
  bool Wide = false;          // tables with every column, uncut, whatever the terminal's width
  bool EraseHistory = false;  // agree to erase the upload history
  bool ReplacePages = false;  // replace a page that holds another score file's results
  // Trust a server certificate that did not verify: any one shown, or only the one with this
  // fingerprint when set.
  bool TrustCertificate = false;
  std::string TrustFingerprint;
  // The same for an SSH server's host key ("SHA256:...").
  bool TrustHostKey = false;
  std::string TrustHostKeyFingerprint;
  // Files for the open-file question of Post... (the command line's FILE arguments).
  std::vector<std::string> OpenFiles;
};

class CTermUi : public IUi {
 public:
  explicit CTermUi(TermOptions options);

  MbAnswer MessageBox(const std::string& text, MbIcon icon, MbButtons buttons, int defaultButton) override;
  std::optional<std::string> AskSaveFileName(const SaveFileQuestion& question) override;
  FileDialogResult AskOpenFiles(const FileDialogRequest& request) override;
  PostAnywayAnswer AskPostAnyway(const std::string& message) override;
  IdentifyAnswer IdentifyScoreFile(CIdentifyValues& values) override;
  WirelessAnswer WirelessDatabase(CWirelessDialogModel& model) override;
  ConfirmAnswer ConfirmPosting(CConfirmModel& model) override;
  bool AskTrustCertificate(const CertificateQuestion& question) override;
  bool AskTrustHostKey(const HostKeyQuestion& question) override;

  // False without a terminal (and no --interactive), and once standard input has ended.
  bool Interactive() const { return interactive_; }
  // Answers Confirm Posting in place of the user (command-line choices); null: ask.
  void SetConfirmOverride(std::function<ConfirmAnswer(CConfirmModel&)> answer) { confirmOverride_ = std::move(answer); }
  TermOptions& Options() { return options_; }

  // Prints a prompt and reads one answer; false at the end of input, after which nothing more
  // is asked: every later question takes the answer it takes without a terminal.
  bool Prompt(const std::string& prompt, std::string& answer);
  // One of the choices (first letter or whole word, any case); empty input and the end of
  // input pick the default.
  int Choose(const std::string& prompt, const std::vector<std::pair<std::string, int>>& choices, int defaultValue);

 private:
  // A fixed answer to a question the options decide, when there is one.
  std::optional<MbAnswer> OptionAnswer(const std::string& text) const;
  // The answer Enter gives: the box's default, except where that would destroy data.
  MbAnswer EnterAnswer(const std::string& text, MbAnswer boxDefault) const;
  // A trust question (certificate, host key): Yes when OPTION was given without a fingerprint or
  // with the one shown (namedOther false), No when it names another; else asked on a terminal.
  bool AskTrust(const std::string& text, const char* option, bool given, bool namedOther);

  TermOptions options_;
  bool interactive_;
  std::function<ConfirmAnswer(CConfirmModel&)> confirmOverride_;
  std::recursive_mutex mutex_;
};

// Status texts as lines on standard error; progress only on a terminal. The first Ctrl-C (or
// termination request, or hang-up) runs the cancel handler at the next pump; a second one ends
// the program at once.
class CTermSink : public IStatusSink {
 public:
  CTermSink();
  ~CTermSink() override;

  void OnStatusText(StatusCode code, const std::string& text) override;
  void OnClosingText(const std::string& text) override;
  void OnProgress(bool show, uint32_t upper, uint32_t pos) override;
  bool PumpMessages() override;
  void WaitForEvents(int timeoutMs) override;

  void SetCancelHandler(std::function<void()> handler) { onCancel_ = std::move(handler); }
  // True once Ctrl-C was pressed or a termination request or hang-up arrived.
  static bool Interrupted();
  // The exit status that reports the stop: 2 for Ctrl-C, 128 + the signal number for the
  // others; 0 when none came.
  static int StoppedStatus();

 private:
  void ClearProgress();

  std::mutex mutex_;
  std::function<void()> onCancel_;
  bool progressTerminal_;
  bool progressShown_ = false;
  std::string progressLine_;
  unsigned progressPercent_ = 0;
  std::chrono::steady_clock::time_point progressDrawn_;
  std::atomic<bool> cancelDelivered_ = false;
  bool canceledShown_ = false;
};

// A byte count as the progress line shows it: "812 bytes", "12 KB", "3.4 MB".
std::string ProgressBytes(uint64_t bytes);

// Message box texts use CR LF; the terminal wants LF.
std::string ForTerminal(const std::string& text);

}  // namespace tx::term
